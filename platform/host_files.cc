/*
 * Carries out the file operations on the real system and decides which HostFiles object the
 * program uses. RealHostFiles turns failures into -errno and repeats opens, reads, writes and
 * flushes that a signal interrupted. Host returns the object that current points to, or the real
 * host while it is null; ScopedHost sets and restores that pointer, so nested scopes must end in
 * the reverse order of their making. PassThroughHost forwards to RealHost, not to Host, so that a
 * derived host does not end up calling itself while it is installed.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

int Result(int value) { return value < 0 ? -errno : value; }

// This overload keeps the byte counts of reads and writes from being narrowed to int.
ssize_t Result(ssize_t value) { return value < 0 ? -errno : value; }

// A file never takes the number of a standard handle that was closed when the program
// started: a pause would read the source as its answer, a message would be written into
// the destination. The closed handle stays closed, an invalid handle.
int AboveStandardHandles(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free number from 3 up. If handle 0 was closed, openat may return 0; the file
  // then moves to, say, 5, and 0 is closed again.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // The close below may change errno, so the error of fcntl is saved first. The low descriptor is
  // closed in either case, so a failed move leaves nothing open.
  int error = errno;
  close(fd);
  return moved < 0 ? -error : moved;
}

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

  // May write fewer bytes than the pieces hold; the caller has to compare the count and go on from
  // there.
  ssize_t Write(int fd, const struct iovec* pieces, int count) override {
    ssize_t n;
    do {
      n = writev(fd, pieces, count);
    } while (n < 0 && errno == EINTR);
    return Result(n);
  }

  int Close(int fd) override {
    // After EINTR the descriptor is gone on Linux; retrying could close another one.
    int result = close(fd);
    return result < 0 && errno != EINTR ? -errno : 0;
  }

  int Sync(int fd) override {
    int result;
    do {
      result = fsync(fd);
    } while (result < 0 && errno == EINTR);
    return Result(result);
  }

  int Unlink(int directory, const std::string& name) override {
    return Result(unlinkat(directory, name.c_str(), 0));
  }

  int Rename(int directory, const std::string& from, const std::string& to,
             bool exchange) override {
    if (!exchange) return Result(renameat(directory, from.c_str(), directory, to.c_str()));
    int result = renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_EXCHANGE);
    // A kernel without renameat2 answers ENOSYS, which is reported as a swap that is not
    // supported.
    return result < 0 && errno == ENOSYS ? -EOPNOTSUPP : Result(result);
  }

  int SetModificationTime(int fd, time_t when) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // futimens takes the access time first and the modification time second; UTIME_OMIT leaves the
    // first one alone.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return Result(futimens(fd, times));
  }

  int ReadAttributes(int fd, FileAttributes* attributes) override {
    struct stat info;
    if (fstat(fd, &info) < 0) return -errno;
    // Drops the file type bits of st_mode and keeps the twelve that fchmod can set.
    attributes->mode = info.st_mode & 07777;
    attributes->owner = info.st_uid;
    attributes->group = info.st_gid;
    attributes->extended.clear();
    // With no buffer the call only tells the size needed; the second call fills the list, and the
    // resize cuts it should it have shrunk in between. The values below are read in the same two
    // steps.
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : -errno;  // a file system that keeps none
    std::string names(static_cast<size_t>(size), '\0');
    size = flistxattr(fd, names.data(), names.size());
    if (size < 0) return -errno;
    names.resize(static_cast<size_t>(size));
    // The names follow one another, each ended by a null character: in the 14 bytes of "user.a"
    // and "user.b", the second starts at 7.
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

  int SetAttribute(int fd, const std::string& name, const std::string* value) override {
    if (!value) return Result(fremovexattr(fd, name.c_str()));
    // With flags 0 the attribute is created if missing and replaced if present.
    return Result(fsetxattr(fd, name.c_str(), value->data(), value->size(), 0));
  }
};

// Not owned: an installed host must live at least as long as it is installed. Null stands for the
// real host.
HostFiles* current = nullptr;

}  // namespace

HostFiles& RealHost() {
  // Made at the first call, so it is ready even for code that runs while globals are being
  // initialized.
  static RealHostFiles real;
  return real;
}

HostFiles& Host() { return current ? *current : RealHost(); }

// The initializer saves the old pointer before the body replaces it. With B installed inside A,
// the end of B brings back A, and the end of A what was there before.
ScopedHost::ScopedHost(HostFiles& host) : previous_(current) { current = &host; }

ScopedHost::~ScopedHost() { current = previous_; }

int PassThroughHost::Open(int directory, const std::string& name, int flags, mode_t mode) {
  return RealHost().Open(directory, name, flags, mode);
}
ssize_t PassThroughHost::Read(int fd, void* buffer, size_t count) {
  return RealHost().Read(fd, buffer, count);
}
ssize_t PassThroughHost::Write(int fd, const struct iovec* pieces, int count) {
  return RealHost().Write(fd, pieces, count);
}
int PassThroughHost::Close(int fd) { return RealHost().Close(fd); }
int PassThroughHost::Sync(int fd) { return RealHost().Sync(fd); }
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
int PassThroughHost::ReadAttributes(int fd, FileAttributes* attributes) {
  return RealHost().ReadAttributes(fd, attributes);
}
int PassThroughHost::SetOwner(int fd, uid_t owner, gid_t group) {
  return RealHost().SetOwner(fd, owner, group);
}
int PassThroughHost::SetMode(int fd, mode_t mode) { return RealHost().SetMode(fd, mode); }
// The value stays a pointer on its way through, so that null still means removal.
int PassThroughHost::SetAttribute(int fd, const std::string& name, const std::string* value) {
  return RealHost().SetAttribute(fd, name, value);
}

}  // namespace platform
