/*
 * Wraps system calls so that a failure comes back as -errno, which Result makes at once from the
 * negative return value. PathOf and LinkUnnamed reach an open file through its entry in /proc,
 * named by DescriptorPath. ListDirectory and WorkingDirectory save errno before they make further
 * calls, which could change it.
 */
#include "platform/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace platform::host {
namespace {

int Result(int value) { return value < 0 ? -errno : value; }

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

// Unlike plain dup, this also sets close-on-exec, so a program started later does not inherit the
// copy.
int Dup(int fd) { return Result(fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

int Rewind(int fd) { return lseek(fd, 0, SEEK_SET) < 0 ? -errno : 0; }

int Stat(int directory, const std::string& name, struct stat* info, bool noFollow) {
  return Result(fstatat(directory, name.c_str(), info, noFollow ? AT_SYMLINK_NOFOLLOW : 0));
}

int FStat(int fd, struct stat* info) { return Result(fstat(fd, info)); }

int MountOf(int fd, uint64_t* mount) {
  struct statx info;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) < 0) return -errno;
  // A kernel may accept the call and yet not fill in the mount id; the mask tells whether it did.
  if (!(info.stx_mask & STATX_MNT_ID)) return -ENOSYS;
  *mount = info.stx_mnt_id;
  return 0;
}

int PathOf(int fd, std::string* path) {
  char buffer[PATH_MAX];
  ssize_t n = readlink(DescriptorPath(fd).c_str(), buffer, sizeof buffer);
  if (n < 0) return -errno;
  // readlink cuts a long path without an error, so a completely filled buffer counts as a cut one.
  if (static_cast<size_t>(n) == sizeof buffer) return -ENAMETOOLONG;
  path->assign(buffer, static_cast<size_t>(n));
  return 0;
}

int Truncate(int fd, off_t length) { return Result(ftruncate(fd, length)); }

int SyncFileSystem(int fd) { return Result(syncfs(fd)); }

int TryLock(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  return Result(result);
}

int LinkUnnamed(int fd, int directory, const std::string& name) {
  // The /proc entry is a symbolic link: without AT_SYMLINK_FOLLOW the call would try to link that
  // entry instead of the open file.
  if (linkat(AT_FDCWD, DescriptorPath(fd).c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  // Without /proc only a process that may read any file can link a descriptor.
  if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return -errno;
  return Result(linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH));
}

int ListDirectory(int directory, std::vector<std::string>* names) {
  names->clear();
  // A fresh open, not a duplicate, has its own read position, and closedir can close it while the
  // caller's directory stays open.
  int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    // fdopendir takes over the descriptor only when it succeeds.
    close(fd);
    return -error;
  }
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(std::move(name));
  }
  closedir(dir);
  return 0;
}

int WorkingDirectory(std::string* path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer)) {
    *path = buffer;
    return 0;
  }
  const int error = errno;
  path->clear();
  if (error == ENOENT) {
    // The directory has been removed; the kernel still knows where it was.
    ssize_t n = readlink("/proc/self/cwd", buffer, sizeof buffer - 1);
    constexpr std::string_view kDeleted = " (deleted)";
    if (n > 0) {
      std::string_view former(buffer, static_cast<size_t>(n));
      if (former.ends_with(kDeleted)) former.remove_suffix(kDeleted.size());
      if (former.starts_with('/')) *path = former;
    }
  }
  // The error is returned even when a former path was found; ExpandName relies on it to set
  // workingDirectoryLost.
  return -error;
}

}  // namespace platform::host
