#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "platform/host_files.h"
#include "platform/stamp.h"

namespace platform {
namespace {

// The host device behind a DOS device name; empty for CON (a standard handle) and for
// devices the host lacks.
const char* HostDevicePath(Device device) {
  switch (device) {
    case Device::kNul:
      return "/dev/null";
    case Device::kPrn:
    case Device::kLpt1:
      return "/dev/lp0";
    case Device::kLpt2:
      return "/dev/lp1";
    case Device::kLpt3:
      return "/dev/lp2";
    case Device::kLpt4:
      return "/dev/lp3";
    case Device::kCom1:
    case Device::kAux:
      return "/dev/ttyS0";
    case Device::kCom2:
      return "/dev/ttyS1";
    case Device::kCom3:
      return "/dev/ttyS2";
    case Device::kCom4:
      return "/dev/ttyS3";
    default:
      return nullptr;
  }
}

// The DOS result of a failed look at or open of an entry in a directory held open: a
// missing entry is a missing file, a link under a name opened without following is no
// file.
int OpenFailure(int hostErrno, HostOp op) {
  if (hostErrno == ENOENT) return dos::kFileNotFound;
  if (hostErrno == ELOOP) return dos::kInvalidAccess;
  return DosErrorFor(hostErrno, op);
}

bool IsReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// Opens a device for reading or writing; `fd` receives the descriptor.
int OpenDevice(Device device, bool forWriting, int* fd) {
  if (device == Device::kCon) {
    *fd = host::Dup(forWriting ? 2 : 0);
    return *fd < 0 ? DosErrorFor(-*fd, HostOp::kOpenForReading) : 0;
  }
  const char* path = HostDevicePath(device);
  if (!path) return dos::kFileNotFound;
  *fd = Host().Open(kAnyDirectory, path, (forWriting ? O_WRONLY : O_RDONLY) | O_NOCTTY, 0);
  if (*fd >= 0) return 0;
  if (*fd == -ENOENT) return dos::kFileNotFound;
  return DosErrorFor(-*fd, forWriting ? HostOp::kModify : HostOp::kOpenForReading);
}

}  // namespace

DosFile::~DosFile() { Release(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      device_(other.device_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    device_ = other.device_;
  }
  return *this;
}

DosFile DosFile::Standard(int fd) {
  DosFile file;
  file.fd_ = fd;
  file.owned_ = false;
  file.device_ = Device::kCon;
  return file;
}

DosFile DosFile::Owning(int fd) {
  DosFile file;
  file.fd_ = fd;
  file.owned_ = true;
  return file;
}

void DosFile::Release() {
  if (fd_ >= 0 && owned_) Host().Close(fd_);
  fd_ = -1;
  owned_ = false;
}

int OpenForReading(const BoundFile& name, DosFile* file) {
  file->Release();
  int fd = -1;
  if (name.device() != Device::kNone) {
    int result = OpenDevice(name.device(), false, &fd);
    if (result != 0) return result;
  } else {
    if (int refusal = name.Refusal(HostOp::kOpenForReading)) return refusal;
    if (name.danglingLink()) return dos::kFileNotFound;
    if (name.link()) return dos::kInvalidAccess;
    // Looked at before it is opened: opening a FIFO would wait for a writer, opening a
    // device node may act on the device.
    struct stat info;
    int found = host::Stat(name.directory(), name.leaf(), &info, /*noFollow=*/true);
    if (found < 0) return OpenFailure(-found, HostOp::kOpenForReading);
    if (S_ISDIR(info.st_mode)) return dos::kAccessDenied;
    if (!S_ISREG(info.st_mode)) return dos::kInvalidAccess;
    fd = Host().Open(name.directory(), name.leaf(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (fd < 0) return OpenFailure(-fd, HostOp::kOpenForReading);
    // What was opened is what was looked at.
    struct stat opened;
    if (host::FStat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      const bool directory = S_ISDIR(opened.st_mode);
      Host().Close(fd);
      return directory ? dos::kAccessDenied : dos::kInvalidAccess;
    }
  }
  file->fd_ = fd;
  file->owned_ = true;
  file->device_ = name.device();
  return 0;
}

namespace {

// Opens the regular file that stands under the name for writing and empties it, when it
// is the one the binding holds; the descriptor, or a DOS error (negative).
int EmptyBoundFile(BoundFile& name, const struct stat& seen) {
  if (!name.found() || !SameFileIdentity(seen, name.identity())) return -dos::kInvalidAccess;
  int fd = Host().Open(name.directory(), name.leaf(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd < 0) return -OpenFailure(-fd, HostOp::kModify);
  struct stat opened;
  int refusal = 0;
  if (host::FStat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      !SameFileIdentity(opened, seen)) {
    refusal = dos::kInvalidAccess;
  } else if (int truncated = host::Truncate(fd, 0); truncated < 0) {
    refusal = DosErrorFor(-truncated, HostOp::kModify);
  }
  if (refusal != 0) {
    Host().Close(fd);
    return -refusal;
  }
  name.Adopt(opened);
  return fd;
}

// Creates the file where no entry stands, never through a link; the descriptor, or a
// DOS error (negative).
int CreateNewFile(BoundFile& name) {
  int fd = Host().Open(name.directory(), name.leaf(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_NOFOLLOW, 0666);
  // An entry that appeared since the look is no file this run was given.
  if (fd == -EEXIST) return -dos::kInvalidAccess;
  if (fd < 0) return -(IsMissingEntry(-fd) ? dos::kPathNotFound : DosErrorFor(-fd, HostOp::kModify));
  struct stat created;
  if (host::FStat(fd, &created) == 0) name.Adopt(created);
  return fd;
}

}  // namespace

int CreateForWriting(BoundFile& name, DosFile* file) {
  file->Release();
  int fd = -1;
  if (name.device() != Device::kNone) {
    int result = OpenDevice(name.device(), true, &fd);
    if (result != 0) return result;
  } else {
    if (int refusal = name.Refusal(HostOp::kModify)) return refusal;
    // Like cp, no file is created through a link, least of all one that leads nowhere.
    if (name.link()) return dos::kInvalidAccess;
    struct stat info;
    int found = host::Stat(name.directory(), name.leaf(), &info, /*noFollow=*/true);
    if (found == 0) {
      if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return dos::kAccessDenied;
      if (!S_ISREG(info.st_mode)) return dos::kInvalidAccess;
      fd = EmptyBoundFile(name, info);
    } else if (found == -ENOENT) {
      fd = CreateNewFile(name);
    } else {
      return IsMissingEntry(-found) ? dos::kPathNotFound : DosErrorFor(-found, HostOp::kModify);
    }
    if (fd < 0) return -fd;
  }
  file->fd_ = fd;
  file->owned_ = true;
  file->device_ = name.device();
  return 0;
}

int ReadBlock(DosFile& file, void* buffer, size_t count, size_t* got) {
  *got = 0;
  ssize_t n = Host().Read(file.fd(), buffer, count);
  if (n < 0) return DosErrorFor(static_cast<int>(-n), HostOp::kRead);
  *got = static_cast<size_t>(n);
  return 0;
}

namespace {

// The DOS result of a failed write: 0 for a full disk, whose write only stops short.
int WriteFailure(ssize_t negativeErrno) {
  const int error = static_cast<int>(-negativeErrno);
  const bool diskFull = error == ENOSPC || error == EDQUOT || error == EFBIG;
  return diskFull ? 0 : DosErrorFor(error, HostOp::kModify);
}

}  // namespace

int WriteBlock(DosFile& file, const void* buffer, size_t count, size_t* written) {
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = WriteBuffer(file.fd(), bytes + done, count - done);
    if (n < 0) {
      *written = done;
      return WriteFailure(n);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *written = done;
  return 0;
}

void xWriteAll(DosFile& file, const void* buffer, size_t count, CodeLocation where) {
  size_t written = 0;
  xCheck(WriteBlock(file, buffer, count, &written), where);
  if (written < count) RuntimeErrorStop(dos::kDiskWriteError, where);
}

void xWriteAllGathered(DosFile& file, std::span<const std::string_view> pieces,
                       CodeLocation where) {
  constexpr int kBatch = 1024;  // IOV_MAX on Linux
  struct iovec batch[kBatch];
  size_t next = 0;    // the first piece not yet written whole
  size_t written = 0;  // how much of it is
  for (;;) {
    while (next < pieces.size() && written == pieces[next].size()) {
      ++next;
      written = 0;
    }
    if (next == pieces.size()) return;
    int count = 0;
    for (size_t i = next; i < pieces.size() && count < kBatch; ++i) {
      const size_t skip = i == next ? written : 0;
      // writev(2) takes non-const pointers but only reads through them.
      batch[count++] = {const_cast<char*>(pieces[i].data()) + skip, pieces[i].size() - skip};
    }
    ssize_t n = Host().Write(file.fd(), batch, count);
    if (n < 0) xCheck(WriteFailure(n), where);
    if (n <= 0) RuntimeErrorStop(dos::kDiskWriteError, where);
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      const size_t take = std::min(left, pieces[next].size() - written);
      written += take;
      left -= take;
      if (written == pieces[next].size()) {
        ++next;
        written = 0;
      }
    }
  }
}

int CloseFile(DosFile& file) {
  if (!file.isOpen()) return dos::kInvalidHandle;
  int result = 0;
  if (file.owned_) {
    int closed = Host().Close(file.fd_);
    if (closed < 0) result = DosErrorFor(-closed, HostOp::kModify);
  }
  file.fd_ = -1;
  file.owned_ = false;
  return result;
}

int DeleteFile(const BoundFile& name) {
  if (name.device() != Device::kNone) return dos::kAccessDenied;
  if (int refusal = name.Refusal(HostOp::kModify)) return refusal;
  struct stat info;
  int found = host::Stat(name.directory(), name.leaf(), &info, /*noFollow=*/true);
  if (found < 0) return OpenFailure(-found, HostOp::kModify);
  // Only files are deleted: a host device, pipe or socket reached by its path is as
  // undeletable as a DOS device (as root an unlink would remove /dev/full itself).
  if (!S_ISREG(info.st_mode) || IsReadOnly(info)) return dos::kAccessDenied;
  if (name.found() && !SameFileIdentity(info, name.identity())) return dos::kAccessDenied;
  int removed = Host().Unlink(name.directory(), name.leaf());
  return removed < 0 ? DosErrorFor(-removed, HostOp::kModify) : 0;
}

int FileSize(DosFile& file, int64_t* size) {
  struct stat info;
  int result = host::FStat(file.fd(), &info);
  if (result < 0) return DosErrorFor(-result, HostOp::kRead);
  *size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
  return 0;
}

int GetStamp(DosFile& file, uint32_t* stamp) {
  if (file.device() != Device::kNone) {
    *stamp = StampFromTime(time(nullptr));
    return 0;
  }
  struct stat info;
  int result = host::FStat(file.fd(), &info);
  if (result < 0) return DosErrorFor(-result, HostOp::kRead);
  *stamp = StampFromTime(info.st_mtime);
  return 0;
}

int SetStamp(DosFile& file, uint32_t stamp) {
  if (file.device() != Device::kNone) return 0;
  int result = Host().SetModificationTime(file.fd(), TimeFromStamp(stamp));
  return result < 0 ? DosErrorFor(-result, HostOp::kModify) : 0;
}

int SyncFile(DosFile& file) {
  int synced = Host().Sync(file.fd());
  return synced < 0 ? DosErrorFor(-synced, HostOp::kModify) : 0;
}

int SyncDirectoryOf(const BoundFile& name, DosFile& inIt) {
  if (int refusal = name.Refusal(HostOp::kModify)) return refusal;
  int synced = 0;
  const int fd = Host().Open(name.directory(), ".", O_RDONLY | O_DIRECTORY, 0);
  if (fd >= 0) {
    synced = Host().Sync(fd);
    Host().Close(fd);
    // Some file systems cannot flush a directory; their entries are as safe as they get.
    if (synced == -EINVAL) synced = 0;
  } else {
    synced = host::SyncFileSystem(inIt.fd());
  }
  return synced < 0 ? DosErrorFor(-synced, HostOp::kModify) : 0;
}

}  // namespace platform
