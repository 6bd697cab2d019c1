#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {
namespace {

int Result(int value) { return value < 0 ? -errno : value; }

ssize_t Result(ssize_t value) { return value < 0 ? -errno : value; }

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

  int Close(int fd) override {
    // After EINTR the descriptor is gone on Linux; retrying could close another one.
    int result = close(fd);
    return result < 0 && errno != EINTR ? -errno : 0;
  }

  int Dup(int fd) override { return Result(fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

  int Stat(const std::string& path, struct stat* info) override {
    return Result(stat(path.c_str(), info));
  }

  int FStat(int fd, struct stat* info) override { return Result(fstat(fd, info)); }

  int Unlink(const std::string& path) override { return Result(unlink(path.c_str())); }

  int SetModificationTime(int fd, time_t when) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return Result(futimens(fd, times));
  }

  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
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
    if (!getcwd(buffer, sizeof buffer)) return -errno;
    *path = buffer;
    return 0;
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

int PassThroughHost::Open(const std::string& path, int flags, mode_t mode) {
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
    ssize_t n = Write(fd, pieces[i].iov_base, pieces[i].iov_len);
    if (n < 0) return total > 0 ? total : n;
    total += n;
    if (static_cast<size_t>(n) < pieces[i].iov_len) break;
  }
  return total;
}
int PassThroughHost::Close(int fd) { return RealHost().Close(fd); }
int PassThroughHost::Dup(int fd) { return RealHost().Dup(fd); }
int PassThroughHost::Stat(const std::string& path, struct stat* info) {
  return RealHost().Stat(path, info);
}
int PassThroughHost::FStat(int fd, struct stat* info) { return RealHost().FStat(fd, info); }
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
