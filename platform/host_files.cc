#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

namespace platform {
namespace {

int Result(int value) { return value < 0 ? -errno : value; }

ssize_t Result(ssize_t value) { return value < 0 ? -errno : value; }

// A file never takes the number of a standard handle that was closed when the program
// started: a pause would read the source as its answer, a message would be written into
// the destination. The closed handle stays closed, an invalid handle.
int AboveStandardHandles(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int error = errno;
  close(fd);
  return moved < 0 ? -error : moved;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

class RealHostFiles : public HostFiles {
 public:
  int Open(int directory, const std::string& name, int flags, mode_t mode) override {
    int fd;
    do {
      fd = openat(directory, name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : AboveStandardHandles(fd);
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
      n = write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return Result(n);
  }

  ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) override {
    ssize_t n;
    do {
      n = writev(fd, pieces, count);
    } while (n < 0 && errno == EINTR);
    return Result(n);
  }

  int Rewind(int fd) override { return lseek(fd, 0, SEEK_SET) < 0 ? -errno : 0; }

  int Close(int fd) override {
    // After EINTR the descriptor is gone on Linux; retrying could close another one.
    int result = close(fd);
    return result < 0 && errno != EINTR ? -errno : 0;
  }

  int Dup(int fd) override { return Result(fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

  int Stat(int directory, const std::string& name, struct stat* info, bool noFollow) override {
    return Result(fstatat(directory, name.c_str(), info, noFollow ? AT_SYMLINK_NOFOLLOW : 0));
  }

  int FStat(int fd, struct stat* info) override { return Result(fstat(fd, info)); }

  int MountOf(int fd, uint64_t* mount) override {
    struct statx info;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) < 0) return -errno;
    if (!(info.stx_mask & STATX_MNT_ID)) return -ENOSYS;
    *mount = info.stx_mnt_id;
    return 0;
  }

  int PathOf(int fd, std::string* path) override {
    char buffer[PATH_MAX];
    ssize_t n = readlink(DescriptorPath(fd).c_str(), buffer, sizeof buffer);
    if (n < 0) return -errno;
    if (static_cast<size_t>(n) == sizeof buffer) return -ENAMETOOLONG;
    path->assign(buffer, static_cast<size_t>(n));
    return 0;
  }

  int Truncate(int fd, off_t length) override { return Result(ftruncate(fd, length)); }

  int Sync(int fd) override {
    int result;
    do {
      result = fsync(fd);
    } while (result < 0 && errno == EINTR);
    return Result(result);
  }

  int SyncFileSystem(int fd) override { return Result(syncfs(fd)); }

  int TryLock(int fd) override {
    int result;
    do {
      result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result < 0 && errno == EINTR);
    return Result(result);
  }

  int CreateUnnamed(int directory, mode_t mode) override {
    int fd = openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) {
      // Older kernels and file systems without it say so in several ways.
      return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -EOPNOTSUPP : -errno;
    }
    return AboveStandardHandles(fd);
  }

  int LinkUnnamed(int fd, int directory, const std::string& name) override {
    if (linkat(AT_FDCWD, DescriptorPath(fd).c_str(), directory, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    // Without /proc only a process that may read any file can link a descriptor.
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return -errno;
    return Result(linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH));
  }

  int ReadAttributes(int fd, FileAttributes* attributes) override {
    struct stat info;
    if (fstat(fd, &info) < 0) return -errno;
    attributes->mode = info.st_mode & 07777;
    attributes->owner = info.st_uid;
    attributes->group = info.st_gid;
    attributes->extended.clear();
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : -errno;  // a file system that keeps none
    std::string names(static_cast<size_t>(size), '\0');
    size = flistxattr(fd, names.data(), names.size());
    if (size < 0) return -errno;
    names.resize(static_cast<size_t>(size));
    for (size_t start = 0; start < names.size();) {
      std::string name = names.c_str() + start;
      start += name.size() + 1;
      ssize_t length = fgetxattr(fd, name.c_str(), nullptr, 0);
      if (length < 0) return -errno;
      std::string value(static_cast<size_t>(length), '\0');
      length = fgetxattr(fd, name.c_str(), value.data(), value.size());
      if (length < 0) return -errno;
      value.resize(static_cast<size_t>(length));
      attributes->extended.emplace_back(std::move(name), std::move(value));
    }
    return 0;
  }

  int SetOwner(int fd, uid_t owner, gid_t group) override { return Result(fchown(fd, owner, group)); }

  int SetMode(int fd, mode_t mode) override { return Result(fchmod(fd, mode)); }

  int SetAttribute(int fd, const std::string& name, const std::string& value) override {
    return Result(fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
  }

  int RemoveAttribute(int fd, const std::string& name) override {
    return Result(fremovexattr(fd, name.c_str()));
  }

  int Unlink(int directory, const std::string& name) override {
    return Result(unlinkat(directory, name.c_str(), 0));
  }

  int Rename(int directory, const std::string& from, const std::string& to,
             bool exchange) override {
    if (!exchange) return Result(renameat(directory, from.c_str(), directory, to.c_str()));
    int result = renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_EXCHANGE);
    return result < 0 && errno == ENOSYS ? -EOPNOTSUPP : Result(result);
  }

  int SetModificationTime(int fd, time_t when) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return Result(futimens(fd, times));
  }

  int ListDirectory(int directory, std::vector<std::string>* names) override {
    names->clear();
    int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      int error = errno;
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
    return -error;
  }
};

HostFiles* current = nullptr;

}  // namespace

HostFiles& RealHost() {
  static RealHostFiles real;
  return real;
}

HostFiles& Host() { return current ? *current : RealHost(); }

ScopedHost::ScopedHost(HostFiles& host) : previous_(current) { current = &host; }

ScopedHost::~ScopedHost() { current = previous_; }

int PassThroughHost::Open(int directory, const std::string& name, int flags, mode_t mode) {
  return RealHost().Open(directory, name, flags, mode);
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
    ssize_t n = Write(fd, pieces[i].iov_base, pieces[i].iov_len);
    if (n < 0) return total > 0 ? total : n;
    total += n;
    if (static_cast<size_t>(n) < pieces[i].iov_len) break;
  }
  return total;
}
int PassThroughHost::Rewind(int fd) { return RealHost().Rewind(fd); }
int PassThroughHost::Close(int fd) { return RealHost().Close(fd); }
int PassThroughHost::Dup(int fd) { return RealHost().Dup(fd); }
int PassThroughHost::Stat(int directory, const std::string& name, struct stat* info,
                          bool noFollow) {
  return RealHost().Stat(directory, name, info, noFollow);
}
int PassThroughHost::FStat(int fd, struct stat* info) { return RealHost().FStat(fd, info); }
int PassThroughHost::MountOf(int fd, uint64_t* mount) { return RealHost().MountOf(fd, mount); }
int PassThroughHost::PathOf(int fd, std::string* path) { return RealHost().PathOf(fd, path); }
int PassThroughHost::Truncate(int fd, off_t length) { return RealHost().Truncate(fd, length); }
int PassThroughHost::Sync(int fd) { return RealHost().Sync(fd); }
int PassThroughHost::SyncFileSystem(int fd) { return RealHost().SyncFileSystem(fd); }
int PassThroughHost::TryLock(int fd) { return RealHost().TryLock(fd); }
int PassThroughHost::CreateUnnamed(int directory, mode_t mode) {
  return RealHost().CreateUnnamed(directory, mode);
}
int PassThroughHost::LinkUnnamed(int fd, int directory, const std::string& name) {
  return RealHost().LinkUnnamed(fd, directory, name);
}
int PassThroughHost::ReadAttributes(int fd, FileAttributes* attributes) {
  return RealHost().ReadAttributes(fd, attributes);
}
int PassThroughHost::SetOwner(int fd, uid_t owner, gid_t group) {
  return RealHost().SetOwner(fd, owner, group);
}
int PassThroughHost::SetMode(int fd, mode_t mode) { return RealHost().SetMode(fd, mode); }
int PassThroughHost::SetAttribute(int fd, const std::string& name, const std::string& value) {
  return RealHost().SetAttribute(fd, name, value);
}
int PassThroughHost::RemoveAttribute(int fd, const std::string& name) {
  return RealHost().RemoveAttribute(fd, name);
}
int PassThroughHost::Unlink(int directory, const std::string& name) {
  return RealHost().Unlink(directory, name);
}
int PassThroughHost::Rename(int directory, const std::string& from, const std::string& to,
                            bool exchange) {
  return RealHost().Rename(directory, from, to, exchange);
}
int PassThroughHost::SetModificationTime(int fd, time_t when) {
  return RealHost().SetModificationTime(fd, when);
}
int PassThroughHost::ListDirectory(int directory, std::vector<std::string>* names) {
  return RealHost().ListDirectory(directory, names);
}
int PassThroughHost::WorkingDirectory(std::string* path) {
  return RealHost().WorkingDirectory(path);
}

}  // namespace platform
