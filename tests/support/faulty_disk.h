// A host whose disk fails for the files created under one name, or as the new file that
// is to take that name's place: writes stop short after a number of bytes or fail with
// an error, closing, restamping or flushing them fails, creating or deleting a file of
// that name is refused.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/host_files.h"

namespace testing_support {

class FaultyDisk : public platform::PassThroughHost {
 public:
  /// Faults the files whose host name (or last path component) is `name`.
  explicit FaultyDisk(std::string name) : name_(std::move(name)) {}

  int Open(int directory, const std::string& path, int flags, mode_t mode) override {
    if (failCreates && (flags & O_CREAT) && IsTarget(path)) return -EACCES;
    int fd = PassThroughHost::Open(directory, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) && IsTarget(path)) faulty_ = fd;
    return fd;
  }
  int Unlink(int directory, const std::string& path) override {
    if (failDeletes && IsTarget(path)) return -EACCES;
    return PassThroughHost::Unlink(directory, path);
  }
  int Sync(int fd) override {
    if (failSyncs && fd == faulty_) return -EIO;
    return PassThroughHost::Sync(fd);
  }
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    if (fd != faulty_) return PassThroughHost::Write(fd, buffer, count);
    if (writeError != 0) return -writeError;
    if (room < 0) return PassThroughHost::Write(fd, buffer, count);
    if (room == 0) return -ENOSPC;
    size_t n = std::min(count, static_cast<size_t>(room));
    room -= static_cast<ssize_t>(n);
    return PassThroughHost::Write(fd, buffer, n);
  }
  int Close(int fd) override {
    int result = PassThroughHost::Close(fd);
    bool fail = failCloses && fd == faulty_;
    if (fd == faulty_) faulty_ = -1;
    return fail ? -EIO : result;
  }
  int SetModificationTime(int fd, time_t when) override {
    if (failStamps && fd == faulty_) return -EPERM;
    return PassThroughHost::SetModificationTime(fd, when);
  }

  /// Bytes the disk still takes, or -1 for no limit.
  ssize_t room = -1;
  /// An errno every write fails with, or 0.
  int writeError = 0;
  bool failCloses = false;
  bool failStamps = false;
  bool failCreates = false;
  bool failDeletes = false;
  bool failSyncs = false;

 private:
  bool IsTarget(const std::string& path) const {
    const std::string leaf = path.substr(path.rfind('/') + 1);
    return leaf == name_ || leaf.starts_with("." + name_ + ".xltnew-");
  }

  std::string name_;
  int faulty_ = -1;
};

}  // namespace testing_support
