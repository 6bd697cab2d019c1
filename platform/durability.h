// Flushing files and their directory entries to the disk, so that a power cut leaves what
// the run has finished.
#pragma once

#include <string_view>

namespace platform {

/// Flushes the named file's data and entry to the disk (fsync): the I/O result.
int SyncFile(std::string_view name);

/// Flushes the directory that holds the named file to the disk: the I/O result.
int SyncDirectoryOf(std::string_view name);

}  // namespace platform
