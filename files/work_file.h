// Copying the work file back over the source when a file was translated in place.
#pragma once

#include <string_view>

#include "common/messages.h"

namespace files {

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
/// giving it the work file's date stamp. An existing target is left alone (TargetExists);
/// a short copy is deleted (DiskFull).
CopyStatus CopyWorkFile(std::string_view workFile, std::string_view target);

/// Replaces the source by the work file and deletes the work file. Returns when the
/// source is replaced (or after the date-stamp warning); every other outcome writes its
/// message, beeps and ends the run.
void ReplaceSourceFromWorkFile(const common::Messages& messages, std::string_view source,
                               std::string_view workFile);

}  // namespace files
