// A host whose disk fails on one file, named as the host calls name it: the name of its
// entry in its directory, which also stands for the new file that is to take that
// name's place (".NAME.xltnew-XXXXXX"). A fault is a kind of call and the errno it fails
// with from its nth call on, such as the third write of b.txt; the file may also take
// only so many bytes before the disk is full.
#pragma once

#include <fcntl.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host_files.h"

namespace testing_support {

class FaultyDisk : public platform::PassThroughHost {
 public:
  /// The calls a fault can be put on.
  enum class Call { kCreate, kOpen, kRead, kWrite, kClose, kSync, kDelete, kStamp };

  /// Faults the file of the name.
  explicit FaultyDisk(std::string name) : name_(std::move(name)) {}

  /// Makes the calls of the kind on the file fail with the errno from the nth on, counted
  /// from 1: Fail(Call::kWrite, ENOSPC, 3) fails the third write and every later one.
  FaultyDisk& Fail(Call call, int error, int from = 1) {
    faults_[call] = {error, from};
    return *this;
  }
  /// Lets the file take so many more bytes: the write that reaches the limit stops short
  /// there, and the next fails with ENOSPC, as on a full disk.
  FaultyDisk& Room(size_t bytes) {
    room_ = static_cast<ssize_t>(bytes);
    return *this;
  }

  int Open(int directory, const std::string& name, int flags, mode_t mode) override {
    if (!IsTarget(name)) return PassThroughHost::Open(directory, name, flags, mode);
    if (int error = Fault(flags & O_CREAT ? Call::kCreate : Call::kOpen)) return -error;
    int fd = PassThroughHost::Open(directory, name, flags, mode);
    if (fd >= 0) files_.insert(fd);
    return fd;
  }
  int Unlink(int directory, const std::string& name) override {
    if (IsTarget(name)) {
      if (int error = Fault(Call::kDelete)) return -error;
    }
    return PassThroughHost::Unlink(directory, name);
  }
  ssize_t Read(int fd, void* buffer, size_t count) override {
    if (int error = FaultOn(fd, Call::kRead)) return -error;
    return PassThroughHost::Read(fd, buffer, count);
  }
  ssize_t Write(int fd, const struct iovec* pieces, int count) override {
    if (int error = FaultOn(fd, Call::kWrite)) return -error;
    if (!files_.contains(fd) || room_ < 0) return PassThroughHost::Write(fd, pieces, count);
    if (room_ == 0) return -ENOSPC;
    // As much as the room takes of the pieces, in order.
    std::vector<struct iovec> taken;
    size_t left = static_cast<size_t>(room_);
    for (int i = 0; i < count && left > 0; ++i) {
      const size_t length = std::min(left, pieces[i].iov_len);
      taken.push_back({pieces[i].iov_base, length});
      left -= length;
    }
    ssize_t n = PassThroughHost::Write(fd, taken.data(), static_cast<int>(taken.size()));
    if (n > 0) room_ -= n;
    return n;
  }
  int Close(int fd) override {
    const int error = FaultOn(fd, Call::kClose);
    files_.erase(fd);
    int result = PassThroughHost::Close(fd);
    return error ? -error : result;
  }
  int Sync(int fd) override {
    if (int error = FaultOn(fd, Call::kSync)) return -error;
    return PassThroughHost::Sync(fd);
  }
  int SetModificationTime(int fd, time_t when) override {
    if (int error = FaultOn(fd, Call::kStamp)) return -error;
    return PassThroughHost::SetModificationTime(fd, when);
  }

 private:
  struct Fault_ {
    int error = 0;
    int from = 1;
  };

  bool IsTarget(const std::string& name) const {
    const std::string leaf = name.substr(name.rfind('/') + 1);
    return leaf == name_ || leaf.starts_with("." + name_ + ".xltnew-");
  }
  // Counts a call of the kind on the file: its errno when it is to fail, else 0.
  int Fault(Call call) {
    const int nth = ++calls_[call];
    auto it = faults_.find(call);
    return it != faults_.end() && nth >= it->second.from ? it->second.error : 0;
  }
  int FaultOn(int fd, Call call) { return files_.contains(fd) ? Fault(call) : 0; }

  std::string name_;
  std::map<Call, Fault_> faults_;
  std::map<Call, int> calls_;
  std::set<int> files_;  // the file's descriptors
  ssize_t room_ = -1;    // no limit
};

}  // namespace testing_support
