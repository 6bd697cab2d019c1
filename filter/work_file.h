// Copying the work file back into the source when a file was translated in place: the
// translation goes into a new file beside the source, which then takes the source's
// place in one step.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"
#include "filter/in_place.h"
#include "platform/dos_file.h"
#include "platform/held_signals.h"
#include "platform/replacement.h"

namespace filter {

/// The outcome of copying the work file into the new source.
enum class CopyStatus {
  CopyDone = 0,
  WorkFileLost = 1,
  TargetProtected = 3,
  WriteFailed = 4,
  DiskFull = 5,
  StampFailed = 6,
  OutOfMemory = 7,
  /// SIGINT, SIGTERM or SIGHUP arrived meanwhile.
  Interrupted = 8,
};

/// Copies the work file into the new file in 65,535-byte blocks and gives it the work
/// file's date stamp; a copy that the disk could not take whole is DiskFull.
CopyStatus CopyWorkFile(platform::DosFile& workFile, platform::DosFile& copy,
                        const platform::HeldSignals& signals);

/// Replaces the source by the work file's translation and deletes the work file. The
/// new source keeps the old one's owner, group, mode and extended attributes, or the
/// source is not replaced; it takes the source's place only while the source is still
/// the file the translation read (`read`), and in one step, so that the name holds the
/// old text or the whole new one at every moment. A signal held by `signals` undoes what
/// is not done yet, says where the text is and ends the run, to take effect then.
/// Returns when the source is replaced (or after the date-stamp warning); every other
/// outcome writes its message, then where the text is, beeps and ends the run.
void ReplaceSourceFromWorkFile(const common::Messages& messages, NamedFile& source,
                               std::string_view workFileName, InPlace& inPlace,
                               const platform::FileState& read,
                               const platform::HeldSignals& signals);

}  // namespace filter
