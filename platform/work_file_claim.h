// The run's own work file: created private and locked, never through a link, so that
// other runs in the directory wait for it and no one else's file is taken for it.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

/// How a run's claim on its work file went.
struct WorkFileClaim {
  /// 0, or the DOS error of the name: 12 for a link or any other entry that is not a
  /// regular file, 5 for a directory or one that may not be written, 3 for a missing path.
  int error = 0;
  /// True when a run that has finished left a file under the name (no run holds it).
  bool leftBehind = false;
};

/// Makes the named file the run's own work file, under an exclusive lock that other runs
/// respect until the run deletes it (or ends): a new file is created private to its
/// owner (mode 0600) and locked as it appears; a regular file found there (never through a
/// link) is taken once the run that holds it lets it go, and `waiting` is called once
/// before such a wait. While it waits nothing is changed; a file its holder deleted meanwhile
/// is not taken, a new one is created instead.
WorkFileClaim ClaimWorkFile(std::string_view name, const std::function<void()>& waiting);

/// A claimed work file, as the file operations of this layer see it.
struct Claim {
  /// The descriptor that holds the lock.
  int fd;
  /// The file that was claimed; the entry under the name must still be it.
  struct stat identity;
};

/// The claim on the file at the host path, or null.
const Claim* ClaimOn(const std::string& path);

/// Lets the claimed file at the host path go (after it was deleted).
void EndClaim(const std::string& path);

}  // namespace platform
