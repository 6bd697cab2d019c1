// Copying the work file back over the source when a file was translated in place.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/host_files.h"

namespace filter {

/// The outcome of one copy attempt.
enum class CopyStatus {
  CopyDone = 0,
  WorkFileLost = 1,
  TargetExists = 2,
  TargetProtected = 3,
  WriteFailed = 4,
  DiskFull = 5,
  StampFailed = 6,
  OutOfMemory = 7,
};

/// Copies the work file into a new file under the target's name, in 65,535-byte blocks,
/// giving it the work file's date stamp and `keep`'s attributes (when given) before its
/// first byte. An existing target is left alone (TargetExists); a short copy is deleted
/// (DiskFull).
CopyStatus CopyWorkFile(std::string_view workFile, std::string_view target,
                        const platform::FileAttributes* keep = nullptr);

/// Replaces the source by the work file and deletes the work file. Returns when the
/// source is replaced (or after the date-stamp warning); every other outcome writes its
/// message, then where the text is (the source unchanged, or the translation kept in the
/// work file), beeps and ends the run. The new source keeps the old one's mode, owner,
/// group and extended attributes where the process may set them, and its host spelling.
/// The work file is on the disk before the source is deleted, and the new source before
/// the work file is, so a power cut leaves the old text or the whole new one.
void ReplaceSourceFromWorkFile(const common::Messages& messages, std::string_view source,
                               std::string_view workFile);

}  // namespace filter
