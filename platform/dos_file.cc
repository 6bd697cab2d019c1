#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

#include "platform/dos_error.h"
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

bool IsDirectory(const std::string& path) {
  struct stat info;
  return Host().Stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// ENOENT means a missing file when its directory exists, a missing path otherwise.
int MissingEntryError(int hostErrno, const std::string& path) {
  if (hostErrno == ENOTDIR) return dos::kPathNotFound;
  return IsDirectory(ParentOf(path)) ? dos::kFileNotFound : dos::kPathNotFound;
}

bool IsMissingEntry(int hostErrno) { return hostErrno == ENOENT || hostErrno == ENOTDIR; }

bool IsReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// Opens a device for reading or writing; `fd` receives the descriptor.
int OpenDevice(Device device, bool forWriting, int* fd) {
  if (device == Device::kCon) {
    *fd = Host().Dup(forWriting ? 2 : 0);
    return *fd < 0 ? DosErrorFor(-*fd, HostOp::kOpenForReading) : 0;
  }
  const char* path = HostDevicePath(device);
  if (!path) return dos::kFileNotFound;
  *fd = Host().Open(path, (forWriting ? O_WRONLY : O_RDONLY) | O_NOCTTY, 0);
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

void DosFile::Release() {
  if (fd_ >= 0 && owned_) Host().Close(fd_);
  fd_ = -1;
  owned_ = false;
}

int OpenForReading(std::string_view name, DosFile* file) {
  file->Release();
  Device device = DeviceOf(name);
  int fd = -1;
  if (device != Device::kNone) {
    int result = OpenDevice(device, false, &fd);
    if (result != 0) return result;
  } else {
    std::string path = ExactHostPath(name);
    fd = path.empty() ? -ENOENT : Host().Open(path, O_RDONLY | O_NOCTTY, 0);
    if (fd < 0 && IsMissingEntry(-fd)) {
      HostName host = ResolveHostName(name);
      if (host.error != 0) return host.error;
      if (host.path != path) fd = Host().Open(host.path, O_RDONLY | O_NOCTTY, 0);
      path = host.path;
    }
    if (fd < 0) {
      if (IsMissingEntry(-fd)) return MissingEntryError(-fd, path);
      return DosErrorFor(-fd, HostOp::kOpenForReading);
    }
    struct stat info;
    if (Host().FStat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      Host().Close(fd);
      return dos::kAccessDenied;
    }
  }
  file->fd_ = fd;
  file->owned_ = true;
  file->device_ = device;
  return 0;
}

int CreateForWriting(std::string_view name, DosFile* file) {
  file->Release();
  Device device = DeviceOf(name);
  int fd = -1;
  if (device != Device::kNone) {
    int result = OpenDevice(device, true, &fd);
    if (result != 0) return result;
  } else {
    HostName host = ResolveHostName(name);
    if (host.error != 0) return host.error;
    struct stat info;
    if (Host().Stat(host.path, &info) == 0) {
      if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return dos::kAccessDenied;
    }
    fd = Host().Open(host.path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (IsMissingEntry(-fd)) return dos::kPathNotFound;
      return DosErrorFor(-fd, HostOp::kModify);
    }
  }
  file->fd_ = fd;
  file->owned_ = true;
  file->device_ = device;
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
    ssize_t n = Host().Write(file.fd(), bytes + done, count - done);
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
    ssize_t n = Host().WriteGathered(file.fd(), batch, count);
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

int DeleteFile(std::string_view name) {
  if (DeviceOf(name) != Device::kNone) return dos::kAccessDenied;
  HostName host = ResolveHostName(name);
  if (host.error != 0) return host.error;
  struct stat info;
  int found = Host().Stat(host.path, &info);
  if (found < 0) {
    if (IsMissingEntry(-found)) return MissingEntryError(-found, host.path);
    return DosErrorFor(-found, HostOp::kModify);
  }
  // Only files are deleted: a host device, pipe or socket reached by its path is as
  // undeletable as a DOS device (as root an unlink would remove /dev/full itself).
  if (!S_ISREG(info.st_mode) || IsReadOnly(info)) return dos::kAccessDenied;
  int removed = Host().Unlink(host.path);
  return removed < 0 ? DosErrorFor(-removed, HostOp::kModify) : 0;
}

int FileSize(DosFile& file, int64_t* size) {
  struct stat info;
  int result = Host().FStat(file.fd(), &info);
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
  int result = Host().FStat(file.fd(), &info);
  if (result < 0) return DosErrorFor(-result, HostOp::kRead);
  *stamp = StampFromTime(info.st_mtime);
  return 0;
}

int SetStamp(DosFile& file, uint32_t stamp) {
  if (file.device() != Device::kNone) return 0;
  int result = Host().SetModificationTime(file.fd(), TimeFromStamp(stamp));
  return result < 0 ? DosErrorFor(-result, HostOp::kModify) : 0;
}

bool FileEntryExists(std::string_view name) {
  if (DeviceOf(name) != Device::kNone) return false;
  HostName host = ResolveHostName(name);
  struct stat info;
  return host.error == 0 && Host().Stat(host.path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool SameHostFile(std::string_view a, std::string_view b) {
  if (DeviceOf(a) != Device::kNone || DeviceOf(b) != Device::kNone) return false;
  HostName hostA = ResolveHostName(a);
  HostName hostB = ResolveHostName(b);
  if (hostA.error != 0 || hostB.error != 0) return false;
  struct stat infoA, infoB;
  return Host().Stat(hostA.path, &infoA) == 0 && Host().Stat(hostB.path, &infoB) == 0 &&
         infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

}  // namespace platform
