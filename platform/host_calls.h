// The host calls of the DOS layer that no test needs to make fail: looking at entries and
// open files, listing a directory, locking, linking a file made without a name. They go
// straight to the system. Results follow the system calls, except that a failure returns
// -errno instead of setting errno.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// True when two stat results are one file: the same device and inode.
inline bool SameFileIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform

namespace platform::host {

/// dup(2) above the standard handles: a new descriptor, or -errno.
int Dup(int fd);
/// lseek(2) to the start of the file: 0 or -errno.
int Rewind(int fd);
/// fstatat(2) of the name in the directory, not following a link at the name when
/// noFollow is set: 0 or -errno.
int Stat(int directory, const std::string& name, struct stat* info, bool noFollow);
/// fstat(2), also of a descriptor opened with O_PATH: 0 or -errno.
int FStat(int fd, struct stat* info);
/// The mount that holds the open file (statx(2)'s mount id): 0 or -errno.
int MountOf(int fd, uint64_t* mount);
/// Where the open file lies, as the kernel names it (/proc/self/fd): 0 or -errno.
int PathOf(int fd, std::string* path);
/// ftruncate(2): 0 or -errno.
int Truncate(int fd, off_t length);
/// syncfs(2), everything of the file system that holds the open file: 0 or -errno.
int SyncFileSystem(int fd);
/// An exclusive flock(2) on the open file without waiting: 0, -EWOULDBLOCK when another
/// holds it, or -errno.
int TryLock(int fd);
/// Gives a file opened with O_TMPFILE its name in the directory: 0, -EEXIST when an
/// entry stands there, or -errno.
int LinkUnnamed(int fd, int directory, const std::string& name);
/// The entry names of the directory without "." and "..": 0 or -errno.
int ListDirectory(int directory, std::vector<std::string>* names);
/// The working directory: 0 or -errno. When it has been removed (-ENOENT), *path is the
/// path it had where the host can tell, else empty.
int WorkingDirectory(std::string* path);

}  // namespace platform::host
