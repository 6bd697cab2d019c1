#include "platform/replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/dos_error.h"
#include "platform/host_calls.h"

namespace platform {
namespace {

constexpr size_t kLongestName = 255;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Six letters or digits that no other run is likely to draw.
std::string RandomSuffix() {
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(getpid()));
  constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kAlphabet[random() % (sizeof kAlphabet - 1)];
  return suffix;
}

// The value of the attribute among the list, or null.
const std::string* Find(const FileAttributes& attributes, const std::string& name) {
  for (const auto& [key, value] : attributes.extended) {
    if (key == name) return &value;
  }
  return nullptr;
}

// The same file with the same bytes as far as its state tells, whatever changed its
// entry (a rename changes the change time).
bool SameWrittenFile(const FileState& a, const FileState& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         SameTime(a.modified, b.modified);
}

}  // namespace

FileState FileState::Of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool FileState::operator==(const FileState& other) const {
  return SameWrittenFile(*this, other) && SameTime(changed, other.changed);
}

int ReadState(DosFile& file, FileState* state) {
  struct stat info;
  int result = host::FStat(file.fd(), &info);
  if (result < 0) return DosErrorFor(-result, HostOp::kRead);
  *state = FileState::Of(info);
  return 0;
}

int ReadAttributes(DosFile& file, FileAttributes* attributes) {
  int result = Host().ReadAttributes(file.fd(), attributes);
  return result < 0 ? DosErrorFor(-result, HostOp::kRead) : 0;
}

Replacement::~Replacement() { Abandon(); }

int Replacement::Begin(const BoundFile& target) {
  Abandon();
  target_ = target;
  if (target.device() != Device::kNone) return -EINVAL;
  if (!target.reachable()) return -target.HostError();
  std::string stem = "." + target.leaf() + ".xltnew-";
  if (stem.size() + 6 > kLongestName) stem = ".xltnew-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + RandomSuffix();
    const int fd = Host().Open(target.directory(), name,
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd == -EEXIST) continue;
    if (fd < 0) return fd;
    // Locked before it takes the target's place, so that the lock on the target passes on.
    host::TryLock(fd);
    host::FStat(fd, &identity_);
    file_ = DosFile::Owning(fd);
    temporary_ = name;
    return 0;
  }
  return -EEXIST;
}

NotKept Replacement::Keep(const FileAttributes& wanted) {
  const int fd = file_.fd();
  struct stat now;
  if (host::FStat(fd, &now) != 0) return {NotKept::kOwner, {}};
  if (now.st_uid != wanted.owner || now.st_gid != wanted.group) {
    // A user may give a file a group of their own, but no other owner.
    if (Host().SetOwner(fd, wanted.owner, wanted.group) != 0) {
      Host().SetOwner(fd, static_cast<uid_t>(-1), wanted.group);
    }
    if (host::FStat(fd, &now) != 0 || now.st_uid != wanted.owner) return {NotKept::kOwner, {}};
    if (now.st_gid != wanted.group) return {NotKept::kGroup, {}};
  }
  // After the owner: a change of owner clears the set-ID bits.
  if ((now.st_mode & 07777) != wanted.mode) Host().SetMode(fd, wanted.mode);
  FileAttributes has;
  if (Host().ReadAttributes(fd, &has) != 0) return {NotKept::kAttribute, {}};
  for (const auto& [name, value] : wanted.extended) {
    const std::string* present = Find(has, name);
    if (present && *present == value) continue;
    if (Host().SetAttribute(fd, name, &value) != 0) return {NotKept::kAttribute, name};
  }
  // What the directory gave the new file (an inherited ACL) and the old one lacked.
  for (const auto& [name, value] : has.extended) {
    if (!Find(wanted, name) && Host().SetAttribute(fd, name, nullptr) != 0) {
      return {NotKept::kAttribute, name};
    }
  }
  // An ACL sets the mode's group bits too; the file must end with the mode it had.
  if (host::FStat(fd, &now) != 0 || (now.st_mode & 07777) != wanted.mode) {
    return {NotKept::kMode, {}};
  }
  return {};
}

int Replacement::PutInPlace(BoundFile* target, const FileState& expected) {
  const int directory = target_.directory();
  struct stat now;
  if (host::Stat(directory, target_.leaf(), &now, /*noFollow=*/true) != 0 ||
      !S_ISREG(now.st_mode) || !(FileState::Of(now) == expected)) {
    Abandon();
    return kChanged;
  }
  // Swapped in one step, the old file is looked at once more where it went, so that a
  // file saved over it in the last moment is put back instead of lost.
  int renamed = Host().Rename(directory, temporary_, target_.leaf(), /*exchange=*/true);
  if (renamed == 0) {
    struct stat old;
    if (host::Stat(directory, temporary_, &old, /*noFollow=*/true) != 0 ||
        !SameWrittenFile(FileState::Of(old), expected)) {
      Host().Rename(directory, temporary_, target_.leaf(), /*exchange=*/true);
      Abandon();
      return kChanged;
    }
    Host().Unlink(directory, temporary_);
  } else if (renamed == -EINVAL || renamed == -EOPNOTSUPP) {
    renamed = Host().Rename(directory, temporary_, target_.leaf(), /*exchange=*/false);
  }
  if (renamed != 0) return renamed;
  placed_ = true;
  target->Adopt(identity_);
  return 0;
}

void Replacement::Abandon() {
  if (!placed_ && !temporary_.empty()) {
    struct stat under;
    if (host::Stat(target_.directory(), temporary_, &under, /*noFollow=*/true) == 0 &&
        SameFileIdentity(under, identity_)) {
      Host().Unlink(target_.directory(), temporary_);
    }
    CloseFile(file_);
  }
  temporary_.clear();
}

}  // namespace platform
