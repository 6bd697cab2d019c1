// The console of a file filter's run: its message stream on standard output, the
// answers on standard input, and the pause for a disk change.
#pragma once

#include "common/messages.h"
#include "platform/text_out.h"

namespace filter {

/// The program's message stream on standard output, with its buffer.
struct StandardStreams {
  char buffer[4096];
  platform::TextOut out;
};

/// Binds the message stream to standard output (answers come from standard input) and
/// returns it, under the I/O check.
common::Messages BindStandardStreams(StandardStreams& streams);

/// "Change the disk if necessary, " and the pause prompt; returns after a line.
void PauseForDiskChange(const common::Messages& messages);

}  // namespace filter
