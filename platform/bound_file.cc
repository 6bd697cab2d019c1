/*
 * Binds names to host entries, so that later steps can work from a held directory descriptor
 * instead of a path. BindHostPath splits the path, opens the directory and passes the last
 * component to BindEntry, which hands a symbolic link on to BindLink. The BoundFile factories
 * record the outcome as a device, an error, or a shared directory with a name in it, and Refusal
 * later turns that state into a DOS error.
 */
#include "platform/bound_file.h"

#include <fcntl.h>

#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {

HostDirectory::~HostDirectory() { Host().Close(fd_); }

std::shared_ptr<const HostDirectory> OpenHostDirectory(const std::string& path, int* error) {
  // Open gives a negative errno on failure, so -2 becomes *error 2. O_DIRECTORY makes a path to
  // anything but a directory fail here.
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

// refusal_ is cleared from its default of path not found, so that Refusal works the error out from
// hostErrno_ and the operation.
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

// Without the found_ checks, two missing entries would compare by their zeroed identities and pass
// for one file.
bool BoundFile::SameFileAs(const BoundFile& other) const {
  return device_ == Device::kNone && other.device_ == Device::kNone && found_ && other.found_ &&
         SameFileIdentity(identity_, other.identity_);
}

void BoundFile::Adopt(const struct stat& identity) {
  found_ = true;
  link_ = false;
  identity_ = identity;
}

namespace {

// A link to a regular file or a directory stands for the entry it leads to, bound where
// that lies; any other link stays itself.
BoundFile BindLink(std::shared_ptr<const HostDirectory> directory, const std::string& leaf) {
  // O_PATH follows the link but does not open the target for reading, so a pipe or device at its
  // end is not disturbed.
  const int fd = Host().Open(directory->fd(), leaf, O_PATH, 0);
  if (fd < 0) return BoundFile::Entry(std::move(directory), leaf, nullptr, /*link=*/true);
  struct stat target;
  std::string path;
  const bool statted = host::FStat(fd, &target) == 0;
  // The kernel puts " (deleted)" after the path of an unlinked file, and "/" has no name within a
  // parent, so neither can be bound by directory and leaf.
  const bool located = statted && (S_ISREG(target.st_mode) || S_ISDIR(target.st_mode)) &&
                       host::PathOf(fd, &path) == 0 && path.starts_with('/') && path != "/" &&
                       !path.ends_with(" (deleted)");
  Host().Close(fd);
  if (located) {
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    int error = 0;
    auto parent = OpenHostDirectory(slash == 0 ? "/" : path.substr(0, slash), &error);
    struct stat there;
    // The path is only text and may have gone stale, so the entry now under it must be the file
    // the link was opened to; otherwise the link is bound as itself.
    if (parent && host::Stat(parent->fd(), name, &there, /*noFollow=*/true) == 0 &&
        SameFileIdentity(there, target)) {
      return BoundFile::ThroughLink(std::move(parent), name, there);
    }
  }
  return BoundFile::Entry(std::move(directory), leaf, statted ? &target : nullptr, /*link=*/true);
}

}  // namespace

BoundFile BindEntry(std::shared_ptr<const HostDirectory> directory, const std::string& name) {
  struct stat info;
  // Any failure of the stat counts as no entry, not only a missing one.
  if (host::Stat(directory->fd(), name, &info, /*noFollow=*/true) != 0) {
    return BoundFile::Entry(std::move(directory), name, nullptr);
  }
  if (S_ISLNK(info.st_mode)) return BindLink(std::move(directory), name);
  return BoundFile::Entry(std::move(directory), name, &info);
}

BoundFile BindHostPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return BoundFile::Unreachable(EISDIR);
  // "a/b.txt" gives the directory "a", "/b.txt" gives "/", and "b.txt" gives ".".
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int error = 0;
  std::shared_ptr<const HostDirectory> opened = OpenHostDirectory(directory, &error);
  if (!opened) return BoundFile::Unreachable(error);
  return BindEntry(std::move(opened), leaf);
}

}  // namespace platform
