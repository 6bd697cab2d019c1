/*
 * Sets up a filter's message stream on standard output, flushed at each line, and its disk-change
 * prompt.
 */
#include "filter/console.h"

#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_file.h"

namespace filter {

// The returned Messages keeps a pointer to streams.out, so streams must outlive it.
common::Messages BindStandardStreams(StandardStreams& streams) {
  streams.out.Attach(platform::DosFile::Standard(platform::kStandardOutput), streams.buffer,
                     platform::Flushing::kEachLine);
  return common::Messages(streams.out, common::IoCheck::kOn);
}

void PauseForDiskChange(const common::Messages& messages) {
  common::Write(messages, "Change the disk if necessary, ");
  common::PauseForEnter(messages);
}

}  // namespace filter
