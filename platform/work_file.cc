#include "platform/work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {
namespace {

constexpr mode_t kPrivate = 0600;

// Makes a new file private to its owner whatever the umask. A file system without modes
// (FAT) cannot, and keeps its files as private as it keeps anything.
void MakePrivate(int fd) {
  struct stat info;
  if (host::FStat(fd, &info) == 0 && (info.st_mode & 07777) != kPrivate) {
    Host().SetMode(fd, kPrivate);
  }
}

// Locks a new file that no other run can know yet: true unless another run locked it
// first. A file system without locks leaves it unlocked.
bool LockNewFile(int fd) { return host::TryLock(fd) != -EWOULDBLOCK; }

// True when an entry that stands under the name is an old work file of this user: a
// regular file with one link, private to the user, on the directory's own mount.
bool IsOwnOldWorkFile(const struct stat& entry) {
  return S_ISREG(entry.st_mode) && entry.st_uid == geteuid() && entry.st_nlink == 1 &&
         (entry.st_mode & 07777) == kPrivate;
}

bool OnTheDirectorysOwnMount(int fd, int directory) {
  uint64_t fileMount = 0, directoryMount = 0;
  if (host::MountOf(fd, &fileMount) == 0 && host::MountOf(directory, &directoryMount) == 0) {
    return fileMount == directoryMount;
  }
  struct stat file, dir;
  return host::FStat(fd, &file) == 0 && host::FStat(directory, &dir) == 0 &&
         file.st_dev == dir.st_dev;
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & 0222) == 0; }

// True for the refusal of a file system that keeps no locks (some network and FUSE file
// systems); their work files go unlocked.
bool NoLocksHere(int result) {
  return result == -ENOLCK || result == -EOPNOTSUPP || result == -EINVAL || result == -EBADF;
}

}  // namespace

WorkFile::~WorkFile() {
  if (fd_ >= 0) Host().Close(fd_);
}

void WorkFile::Hold(int fd) {
  fd_ = fd;
  host::FStat(fd_, &identity_);
  name_.Adopt(identity_);
}

int WorkFile::Claim(const BoundFile& name, const WaitingFor& waiting, bool* leftBehind,
                    bool* waited) {
  *leftBehind = false;
  name_ = name;
  if (int refusal = name.Refusal(HostOp::kModify)) return refusal;
  if (name.device() != Device::kNone || name.link() || name.throughLink()) {
    return dos::kInvalidAccess;
  }
  const int directory = name.directory();
  for (;;) {
    // Unnamed, locked and only then given its name: no other run finds it unlocked.
    int fd = Host().Open(directory, ".", O_TMPFILE | O_RDWR, kPrivate);
    // Older kernels and file systems without unnamed files say so in several ways.
    if (fd == -EISDIR || fd == -EINVAL) fd = -EOPNOTSUPP;
    if (fd >= 0) {
      MakePrivate(fd);
      LockNewFile(fd);
      const int linked = host::LinkUnnamed(fd, directory, name.leaf());
      if (linked == 0) {
        Hold(fd);
        return 0;
      }
      Host().Close(fd);
      if (linked != -EEXIST) return DosErrorFor(-linked, HostOp::kModify);
    } else if (fd == -EOPNOTSUPP) {
      // Created under its name: another run may find it before it is locked, so the lock
      // decides whose it is, and the file locked must be the one under the name.
      fd = Host().Open(directory, name.leaf(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY,
                       kPrivate);
      if (fd >= 0) {
        MakePrivate(fd);
        struct stat created, under;
        if (LockNewFile(fd) && host::FStat(fd, &created) == 0 &&
            host::Stat(directory, name.leaf(), &under, /*noFollow=*/true) == 0 &&
            SameFileIdentity(created, under)) {
          Hold(fd);
          return 0;
        }
        Host().Close(fd);
      } else if (fd != -EEXIST) {
        return IsMissingEntry(-fd) ? dos::kPathNotFound : DosErrorFor(-fd, HostOp::kModify);
      }
    } else {
      return IsMissingEntry(-fd) ? dos::kPathNotFound : DosErrorFor(-fd, HostOp::kModify);
    }
    // Something stands under the name: a work file another run holds, one left behind,
    // or something else.
    int claimed = 0;
    if (int refusal = TakeExisting(leftBehind, waited, waiting, &claimed); refusal != 0) {
      return refusal;
    }
    if (claimed) return 0;
  }
}

int WorkFile::TakeExisting(bool* leftBehind, bool* waited, const WaitingFor& waiting,
                           int* claimed) {
  const int directory = name_.directory();
  struct stat entry;
  if (host::Stat(directory, name_.leaf(), &entry, /*noFollow=*/true) != 0) return 0;  // gone
  if (S_ISDIR(entry.st_mode) || (S_ISREG(entry.st_mode) && IsReadOnly(entry))) {
    return dos::kAccessDenied;
  }
  // Not this user's own old work file: a link, a file of another user, a hard link to
  // a file, one that others may read or write. It is refused before it is opened, so that
  // nothing of it is waited for or written.
  if (!IsOwnOldWorkFile(entry)) return dos::kInvalidAccess;
  // What is opened is looked at again: the entry may have changed since (its holder
  // deleted it and a third run made its own), and then it is looked at once more.
  const int fd = Host().Open(directory, name_.leaf(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  if (fd == -ENOENT || fd == -ELOOP) return 0;
  if (fd < 0) return DosErrorFor(-fd, HostOp::kModify);
  struct stat opened;
  if (host::FStat(fd, &opened) != 0) {
    Host().Close(fd);
    return dos::kInvalidAccess;
  }
  if (!SameFileIdentity(opened, entry)) {
    Host().Close(fd);
    return 0;
  }
  if (!IsOwnOldWorkFile(opened) || !OnTheDirectorysOwnMount(fd, directory)) {
    Host().Close(fd);
    return dos::kInvalidAccess;
  }
  const int locked = LockWaiting(fd, waiting, waited);
  if (locked != 0 && !NoLocksHere(locked)) {
    Host().Close(fd);
    return DosErrorFor(-locked, HostOp::kModify);
  }
  // The lock is only worth something on the file that stands under the name now: its
  // holder may have deleted it, and a third run created a new one.
  struct stat held, under;
  if (host::FStat(fd, &held) != 0 || held.st_nlink == 0 ||
      host::Stat(directory, name_.leaf(), &under, /*noFollow=*/true) != 0 ||
      !SameFileIdentity(under, held)) {
    Host().Close(fd);
    return 0;
  }
  if (!IsOwnOldWorkFile(held)) {
    Host().Close(fd);
    return dos::kInvalidAccess;
  }
  Hold(fd);
  *leftBehind = true;
  *claimed = 1;
  return 0;
}

int WorkFile::OpenForWriting(DosFile* file) {
  int emptied = host::Truncate(fd_, 0);
  if (emptied < 0) return DosErrorFor(-emptied, HostOp::kModify);
  return OpenForReading(file);
}

int WorkFile::OpenForReading(DosFile* file) {
  const int fd = host::Dup(fd_);
  if (fd < 0) return DosErrorFor(-fd, HostOp::kModify);
  // The handles share the file's position: each use starts from the start.
  if (int rewound = host::Rewind(fd); rewound < 0) {
    Host().Close(fd);
    return DosErrorFor(-rewound, HostOp::kRead);
  }
  *file = DosFile::Owning(fd);
  return 0;
}

int WorkFile::Sync() {
  int synced = Host().Sync(fd_);
  return synced < 0 ? DosErrorFor(-synced, HostOp::kModify) : 0;
}

bool WorkFile::UnderItsName() const {
  struct stat under;
  return fd_ >= 0 && host::Stat(name_.directory(), name_.leaf(), &under, /*noFollow=*/true) == 0 &&
         SameFileIdentity(under, identity_);
}

int WorkFile::Delete() {
  if (fd_ < 0) return dos::kInvalidHandle;
  int result = DeleteFile(name_);
  if (result == 0) {
    // Deleted under the lock; letting it go lets the next run take the name.
    Host().Close(fd_);
    fd_ = -1;
  }
  return result;
}

}  // namespace platform
