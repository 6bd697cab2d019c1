#include "platform/bound_file.h"

#include <fcntl.h>

#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {

HostDirectory::~HostDirectory() { Host().Close(fd_); }

std::shared_ptr<const HostDirectory> OpenHostDirectory(const std::string& path, int* error) {
  const int fd = Host().Open(kAnyDirectory, path, O_PATH | O_DIRECTORY, 0);
  if (fd < 0) {
    *error = -fd;
    return nullptr;
  }
  *error = 0;
  return std::make_shared<const HostDirectory>(fd);
}

BoundFile BoundFile::OfDevice(Device device) {
  BoundFile bound;
  bound.device_ = device;
  bound.refusal_ = 0;
  return bound;
}

BoundFile BoundFile::Refused(int dosError) {
  BoundFile bound;
  bound.refusal_ = dosError;
  return bound;
}

BoundFile BoundFile::Unreachable(int hostErrno) {
  BoundFile bound;
  bound.refusal_ = 0;
  bound.hostErrno_ = hostErrno;
  return bound;
}

BoundFile BoundFile::Entry(std::shared_ptr<const HostDirectory> directory, std::string leaf,
                           const struct stat* found, bool link) {
  BoundFile bound;
  bound.refusal_ = 0;
  bound.directory_ = std::move(directory);
  bound.leaf_ = std::move(leaf);
  bound.link_ = link;
  if (found) {
    bound.found_ = true;
    bound.identity_ = *found;
  }
  return bound;
}

BoundFile BoundFile::ThroughLink(std::shared_ptr<const HostDirectory> directory,
                                 std::string leaf, const struct stat& found) {
  BoundFile bound = Entry(std::move(directory), std::move(leaf), &found);
  bound.throughLink_ = true;
  return bound;
}

int BoundFile::Refusal(HostOp op) const {
  if (device_ != Device::kNone || directory_) return 0;
  if (refusal_ != 0) return refusal_;
  return IsMissingEntry(hostErrno_) ? dos::kPathNotFound : DosErrorFor(hostErrno_, op);
}

bool BoundFile::SameFileAs(const BoundFile& other) const {
  return device_ == Device::kNone && other.device_ == Device::kNone && found_ && other.found_ &&
         SameFileIdentity(identity_, other.identity_);
}

void BoundFile::Adopt(const struct stat& identity) {
  found_ = true;
  link_ = false;
  identity_ = identity;
}

}  // namespace platform
