/*
 * Puts the host's file calls behind one replaceable object. Callers go through Host(), which is
 * the real Linux implementation unless a ScopedHost has installed another; PassThroughHost is the
 * base for such replacements and hands each call on to the real one unless it is overridden.
 * Failures come back as negative errno values, so callers need not read errno themselves.
 * Descriptors made here are closed on exec and numbered above 2.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// Has to wrap the system call directly, as another call in between could change errno. The second
// overload keeps byte counts at their full width.
int Result(int value) { return value < 0 ? -errno : value; }

ssize_t Result(ssize_t value) { return value < 0 ? -errno : value; }

// A file never takes the number of a standard handle that was closed when the program
// started: a pause would read the source as its answer, a message would be written into
// the destination. The closed handle stays closed, an invalid handle.
int AboveStandardHandles(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free number from 3 up. errno is saved because the close that follows may
  // change it.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int error = errno;
  close(fd);
  return moved < 0 ? -error : moved;
}

// Gives a new file its exact mode and the lock; the descriptor, or -errno (closed).
int ModeAndLock(int fd, mode_t mode) {
  // fchmod is needed since the mode given to open is reduced by the umask. The lock is tried
  // without waiting, so a file that another run has already locked is a failure, not a pause.
  if (fchmod(fd, mode) < 0 || flock(fd, LOCK_EX | LOCK_NB) < 0) {
    int error = errno;
    close(fd);
    return -error;
  }
  // A flock belongs to the open file, not to the descriptor's number, so it survives the move to a
  // higher one and the close of the first.
  return AboveStandardHandles(fd);
}

// Creates the file unnamed, locks it and only then links it under the path, so that no
// other run can find it unlocked; -ENOSYS where the host cannot, which then creates it
// under its name and locks it at once.
int CreateLockedUnnamed(const std::string& path, mode_t mode) {
  int fd = open(HostParentOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) {
    // These errors mean that the kernel or the file system does not know O_TMPFILE. Others, such
    // as a missing directory, are real failures and are not tried a second way.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -ENOSYS : -errno;
  }
  fd = ModeAndLock(fd, mode);
  if (fd < 0) return fd;
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is a symbolic link to the unnamed file, hence AT_SYMLINK_FOLLOW. linkat does
  // not replace an existing name, it fails with EEXIST; closing the descriptor then drops the
  // unnamed file.
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
  int error = errno;
  close(fd);
  // ENOENT can mean that /proc is not mounted or that the target directory has gone. Just the
  // first case asks for the other way of creating the file.
  return error == ENOENT && access("/proc/self/fd", F_OK) != 0 ? -ENOSYS : -error;
}

class RealHostFiles : public HostFiles {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd;
    do {
      fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // A file never takes the number of a standard handle that was closed when the
    // program started: a pause would read the source as its answer, a message would be
    // written into the destination. The closed handle stays closed, an invalid handle.
    if (fd <= 2) {
      int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      int error = errno;
      close(fd);
      if (moved < 0) return -error;
      fd = moved;
    }
    return fd;
  }

  ssize_t Read(int fd, void* buffer, size_t count) override {
    ssize_t n;
    do {
      n = read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return Result(n);
  }

  ssize_t Write(int fd, const void* buffer, size_t count) override {
    ssize_t n;
    do {
      // Repeats after an interruption alone. A short count is passed on as it is, and the caller
      // must write the rest.
      n = write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return Result(n);
  }

  ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) override {
    ssize_t n;
    do {
      // The count may end in the middle of a piece, so a caller has to resume inside it.
      n = writev(fd, pieces, count);
    } while (n < 0 && errno == EINTR);
    return Result(n);
  }

  int Close(int fd) override {
    // After EINTR the descriptor is gone on Linux; retrying could close another one.
    int result = close(fd);
    return result < 0 && errno != EINTR ? -errno : 0;
  }

  int Dup(int fd) override { return Result(fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

  int Stat(const std::string& path, struct stat* info) override {
    return Result(stat(path.c_str(), info));
  }

  int LinkStat(const std::string& path, struct stat* info) override {
    // Looks at a link itself, where Stat follows it: for a link whose target is missing, Stat
    // gives -ENOENT and this call succeeds.
    return Result(lstat(path.c_str(), info));
  }

  int FStat(int fd, struct stat* info) override { return Result(fstat(fd, info)); }

  int CanonicalPath(const std::string& path, std::string* canonical) override {
    // With a null buffer realpath allocates the result, which is freed after the copy. Each part
    // of the path must exist, or the call fails.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return -errno;
    *canonical = resolved;
    free(resolved);
    return 0;
  }

  int Truncate(int fd, off_t length) override { return Result(ftruncate(fd, length)); }

  int Reserve(int fd, off_t offset, off_t length) override {
    int result;
    do {
      // Takes the blocks without changing the file's size, so readers do not see them. Space left
      // past the end is given back with Truncate.
      result = fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
    } while (result < 0 && errno == EINTR);
    return Result(result);
  }

  int FreeSpace(int fd, int64_t* bytes) override {
    struct statvfs info;
    if (fstatvfs(fd, &info) < 0) return -errno;
    *bytes = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
    return 0;
  }

  int Sync(int fd) override {
    int result;
    do {
      result = fsync(fd);
    } while (result < 0 && errno == EINTR);
    return Result(result);
  }

  int Lock(int fd, bool wait) override {
    int result;
    do {
      // Without waiting, a lock held elsewhere comes back at once as -EWOULDBLOCK.
      result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result < 0 && errno == EINTR);
    return Result(result);
  }

  int CreateLocked(const std::string& path, mode_t mode) override {
    int fd = CreateLockedUnnamed(path, mode);
    if (fd != -ENOSYS) return fd;
    // O_EXCL makes an existing name, even a dangling link, an error, so a file or link that is
    // already there is not opened. Here the file is visible for a moment before it is locked.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd < 0 ? -errno : ModeAndLock(fd, mode);
  }

  int ReadAttributes(const std::string& path, FileAttributes* attributes) override {
    struct stat info;
    if (stat(path.c_str(), &info) < 0) return -errno;
    attributes->mode = info.st_mode & 07777;
    attributes->owner = info.st_uid;
    attributes->group = info.st_gid;
    attributes->extended.clear();
    // A size of zero asks how much room the names need. The list may change before the second
    // call, so the string is cut to what that call really returned.
    ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return 0;  // none, or none that the file system keeps
    std::string names(static_cast<size_t>(size), '\0');
    size = listxattr(path.c_str(), names.data(), names.size());
    if (size < 0) return 0;
    names.resize(static_cast<size_t>(size));
    // The names stand one after another, each ended by a zero byte: with "user.a" first, the next
    // begins at 7. An attribute that cannot be read is skipped, and the call still succeeds.
    for (size_t start = 0; start < names.size();) {
      std::string name = names.c_str() + start;
      start += name.size() + 1;
      ssize_t length = getxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (length < 0) continue;
      std::string value(static_cast<size_t>(length), '\0');
      length = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (length < 0) continue;
      value.resize(static_cast<size_t>(length));
      attributes->extended.emplace_back(std::move(name), std::move(value));
    }
    return 0;
  }

  int ApplyAttributes(int fd, const FileAttributes& attributes) override {
    int first = 0;
    // Keeps the first failure and lets the later steps run, so one refused attribute does not cost
    // the others. The argument is the system call itself, so errno is still its own.
    auto note = [&first](int result) {
      if (result < 0 && first == 0) first = -errno;
    };
    // Owner and group where the process may, else the group alone (one it belongs to).
    if (fchown(fd, attributes.owner, attributes.group) < 0) {
      note(-1);
      // An owner of -1 leaves the owner as it is. The result is dropped because the failure of the
      // full change has already been noted.
      [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), attributes.group);
    }
    // The mode after the owner: a change of owner clears the set-ID bits.
    note(fchmod(fd, attributes.mode));
    for (const auto& [name, value] : attributes.extended) {
      note(fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
    }
    return first;
  }

  int Unlink(const std::string& path) override { return Result(unlink(path.c_str())); }

  int SetModificationTime(int fd, time_t when) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time alone; just the modification time is set, to a whole second.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return Result(futimens(fd, times));
  }

  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    // Cleared before the open, so a failure leaves an empty list. The names come in the
    // directory's own order, not sorted.
    names->clear();
    DIR* dir = opendir(path.c_str());
    if (!dir) return -errno;
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(std::move(name));
    }
    closedir(dir);
    return 0;
  }

  int WorkingDirectory(std::string* path) override {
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
    // Still an error when the former path was found: ExpandName relies on this to mark the
    // directory as lost.
    return -error;
  }
};

// Null stands for the real host. The object is borrowed and must outlive its installation.
HostFiles* current = nullptr;

}  // namespace

HostFiles& RealHost() {
  static RealHostFiles real;
  return real;
}

HostFiles& Host() { return current ? *current : RealHost(); }

std::string HostParentOf(const std::string& path) {
  // "/a/b" gives "/a" and "/a" gives "/". A path without a slash also gives the root, not the
  // working directory.
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool IsHostDirectory(const std::string& path) {
  struct stat info;
  // A path that cannot be examined counts as no directory, whatever the reason.
  return Host().Stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The former host is saved before the body replaces it. Nested scopes must end in reverse order
// for the right one to return.
ScopedHost::ScopedHost(HostFiles& host) : previous_(current) { current = &host; }

ScopedHost::~ScopedHost() { current = previous_; }

int PassThroughHost::Open(const std::string& path, int flags, mode_t mode) {
  // Goes to RealHost(), not Host(): the latter would return the installed object, often this very
  // one, and the call would recurse without end.
  return RealHost().Open(path, flags, mode);
}
ssize_t PassThroughHost::Read(int fd, void* buffer, size_t count) {
  return RealHost().Read(fd, buffer, count);
}
ssize_t PassThroughHost::Write(int fd, const void* buffer, size_t count) {
  return RealHost().Write(fd, buffer, count);
}
ssize_t PassThroughHost::WriteGathered(int fd, const struct iovec* pieces, int count) {
  ssize_t total = 0;
  for (int i = 0; i < count; ++i) {
    // Calls the virtual Write for each piece, so a derived host that overrides Write alone governs
    // gathered writes too.
    ssize_t n = Write(fd, pieces[i].iov_base, pieces[i].iov_len);
    // Bytes already written count before an error: their number is returned, and the error shows
    // when the caller tries the rest.
    if (n < 0) return total > 0 ? total : n;
    total += n;
    // Going on after a short write would leave a gap in the data. If pieces of 5 and 4 bytes meet
    // a host that takes 5 and then 2, the total is 7.
    if (static_cast<size_t>(n) < pieces[i].iov_len) break;
  }
  return total;
}
int PassThroughHost::Close(int fd) { return RealHost().Close(fd); }
int PassThroughHost::Dup(int fd) { return RealHost().Dup(fd); }
int PassThroughHost::Stat(const std::string& path, struct stat* info) {
  return RealHost().Stat(path, info);
}
int PassThroughHost::LinkStat(const std::string& path, struct stat* info) {
  return RealHost().LinkStat(path, info);
}
int PassThroughHost::FStat(int fd, struct stat* info) { return RealHost().FStat(fd, info); }
int PassThroughHost::CanonicalPath(const std::string& path, std::string* canonical) {
  return RealHost().CanonicalPath(path, canonical);
}
int PassThroughHost::Truncate(int fd, off_t length) { return RealHost().Truncate(fd, length); }
int PassThroughHost::Reserve(int fd, off_t offset, off_t length) {
  return RealHost().Reserve(fd, offset, length);
}
int PassThroughHost::FreeSpace(int fd, int64_t* bytes) { return RealHost().FreeSpace(fd, bytes); }
int PassThroughHost::Sync(int fd) { return RealHost().Sync(fd); }
int PassThroughHost::Lock(int fd, bool wait) { return RealHost().Lock(fd, wait); }
int PassThroughHost::CreateLocked(const std::string& path, mode_t mode) {
  return RealHost().CreateLocked(path, mode);
}
int PassThroughHost::ReadAttributes(const std::string& path, FileAttributes* attributes) {
  return RealHost().ReadAttributes(path, attributes);
}
int PassThroughHost::ApplyAttributes(int fd, const FileAttributes& attributes) {
  return RealHost().ApplyAttributes(fd, attributes);
}
int PassThroughHost::Unlink(const std::string& path) { return RealHost().Unlink(path); }
int PassThroughHost::SetModificationTime(int fd, time_t when) {
  return RealHost().SetModificationTime(fd, when);
}
int PassThroughHost::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  return RealHost().ListDirectory(path, names);
}
int PassThroughHost::WorkingDirectory(std::string* path) {
  return RealHost().WorkingDirectory(path);
}

}  // namespace platform
