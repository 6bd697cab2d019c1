// Where the output goes, and the protection of existing files: the message stream,
// the disk-change pause, and the destination check with its questions and the work file.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"
#include "filter/in_place.h"
#include "platform/text_out.h"

namespace filter {

/// The work file that takes the translation when source and destination are one file.
inline constexpr std::string_view WorkFileName = "xltwrk$$.tmp";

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

/// What the destination check decided.
struct Destination {
  /// False only for the console CON.
  bool isFile = true;
  /// True when the source itself is the destination and the work file took its place.
  bool workFileUsed = false;
  /// True when the run waited for another run to finish with the source or the work
  /// file: what was checked of the source before is to be checked again.
  bool waited = false;
};

/// A program's own test of a source it is about to rewrite in place; it ends the run to
/// refuse.
using InPlaceCheck = void (*)(const common::Messages&, const NamedFile& source);

/// Validates the destination, turns it into its full lower-case path (devices stay as
/// typed), and asks before an existing file is overwritten (force answers yes). When the
/// destination is the source, and once `inPlaceCheck` (when given) has accepted the
/// source, the run takes the lock on the source and the work file in `inPlace` (waiting
/// while other runs use them) and the work file becomes the destination. Every refusal
/// or "no" ends the run.
Destination CheckDestination(const common::Messages& messages, const NamedFile& source,
                             NamedFile* destination, bool force, InPlaceCheck inPlaceCheck,
                             InPlace* inPlace);

}  // namespace filter
