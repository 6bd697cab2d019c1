// Where the output goes, and the protection of existing files: the message stream,
// the disk-change pause, and the destination check with its questions and the work file.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/short_string.h"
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
};

/// A program's own test of a source it is about to rewrite in place; it ends the run to
/// refuse.
using InPlaceCheck = void (*)(const common::Messages&, std::string_view source);

/// Validates the destination, turns it into its full lower-case path (devices stay as
/// typed), switches to the work file when it is the source (once `inPlaceCheck`, when
/// given, has accepted the source), and asks before an existing file is overwritten
/// (force answers yes). Every refusal or "no" ends the run.
Destination CheckDestination(const common::Messages& messages, std::string_view source,
                             platform::String255* destination, bool force,
                             InPlaceCheck inPlaceCheck);

}  // namespace filter
