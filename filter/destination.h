// Where the output goes, and the protection of existing files: the destination check
// with its questions, and the switch to the work file when the source is the destination.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"
#include "filter/in_place.h"

namespace filter {

/// The work file that takes the translation when source and destination are one file.
inline constexpr std::string_view WorkFileName = "xltwrk$$.tmp";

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
