#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/stamp.h"
#include "platform/work_file_claim.h"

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


// The files this run holds open for reading, which it never truncates.
struct OpenForReadingEntry {
  int fd;
  struct stat identity;
};
std::vector<OpenForReadingEntry>& FilesOpenForReading() {
  static std::vector<OpenForReadingEntry> files;
  return files;
}

void ForgetOpenForReading(int fd) {
  std::erase_if(FilesOpenForReading(), [fd](const OpenForReadingEntry& e) { return e.fd == fd; });
}

bool IsOpenForReading(const struct stat& info) {
  return std::any_of(FilesOpenForReading().begin(), FilesOpenForReading().end(),
                     [&info](const OpenForReadingEntry& e) { return SameFileIdentity(e.identity, info); });
}



// ENOENT means a missing file when its directory exists, a missing path otherwise.
int MissingEntryError(int hostErrno, const std::string& path) {
  if (hostErrno == ENOTDIR) return dos::kPathNotFound;
  return IsHostDirectory(HostParentOf(path)) ? dos::kFileNotFound : dos::kPathNotFound;
}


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
      device_(other.device_),
      space_(std::exchange(other.space_, {})) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    device_ = other.device_;
    space_ = std::exchange(other.space_, {});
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
  if (fd_ >= 0 && owned_) {
    ForgetOpenForReading(fd_);
    space_.GiveBack(fd_);
    Host().Close(fd_);
  }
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
    HostName host = ResolveHostName(name);
    if (host.error != 0) return host.error;
    const Claim* claim = ClaimOn(host.path);
    // Looked at before it is opened: opening a FIFO would wait for a writer, opening a
    // device node may act on the device.
    struct stat info;
    int found = Host().Stat(host.path, &info);
    if (found < 0) {
      if (IsMissingEntry(-found)) return MissingEntryError(-found, host.path);
      return DosErrorFor(-found, HostOp::kOpenForReading);
    }
    if (S_ISDIR(info.st_mode)) return dos::kAccessDenied;
    if (!S_ISREG(info.st_mode)) return dos::kInvalidAccess;
    const int noFollow = claim ? O_NOFOLLOW : 0;
    fd = Host().Open(host.path, O_RDONLY | O_NOCTTY | O_NONBLOCK | noFollow, 0);
    if (fd < 0) {
      if (IsMissingEntry(-fd)) return MissingEntryError(-fd, host.path);
      if (fd == -ELOOP) return dos::kInvalidAccess;
      return DosErrorFor(-fd, HostOp::kOpenForReading);
    }
    // What was opened is what was looked at, and the work file is still the run's own.
    struct stat opened;
    if (Host().FStat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (claim && !SameFileIdentity(opened, claim->identity))) {
      const bool directory = S_ISDIR(opened.st_mode);
      Host().Close(fd);
      if (claim) return dos::kFileNotFound;
      return directory ? dos::kAccessDenied : dos::kInvalidAccess;
    }
    FilesOpenForReading().push_back({fd, opened});
  }
  file->fd_ = fd;
  file->owned_ = true;
  file->device_ = device;
  return 0;
}

namespace {

// Opens an existing regular file for writing and empties it, once it is known to be no
// file that the run reads; the descriptor or a DOS error (negative).
int OpenExistingForWriting(const std::string& path, const Claim* claim) {
  const int noFollow = claim ? O_NOFOLLOW : 0;
  int fd = Host().Open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | noFollow, 0);
  if (fd < 0) {
    if (IsMissingEntry(-fd)) return -dos::kFileNotFound;
    if (fd == -ELOOP) return -dos::kInvalidAccess;
    return -DosErrorFor(-fd, HostOp::kModify);
  }
  struct stat opened;
  int refusal = 0;
  if (Host().FStat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    refusal = dos::kInvalidAccess;
  } else if (claim ? !SameFileIdentity(opened, claim->identity) : IsOpenForReading(opened)) {
    refusal = claim ? dos::kFileNotFound : dos::kInvalidAccess;
  } else if (int truncated = Host().Truncate(fd, 0); truncated < 0) {
    refusal = DosErrorFor(-truncated, HostOp::kModify);
  }
  if (refusal == 0) return fd;
  Host().Close(fd);
  return -refusal;
}

// Creates a file where no entry stands, never through a link; the descriptor, -EEXIST
// when an entry appeared meanwhile, or a DOS error (negative).
int CreateNewFile(std::string_view name, const std::string& path, const FileAttributes* keep) {
  // A file that is to keep attributes is private until it has them.
  int fd = Host().Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, keep ? 0600 : 0666);
  if (fd == -EEXIST) return fd;
  if (fd < 0) return -(IsMissingEntry(-fd) ? dos::kPathNotFound : DosErrorFor(-fd, HostOp::kModify));
  if (keep) Host().ApplyAttributes(fd, *keep);  // as far as the process may
  BindCreatedFile(name, path);
  return fd;
}

}  // namespace

int CreateForWriting(std::string_view name, DosFile* file, const FileAttributes* keep) {
  file->Release();
  Device device = DeviceOf(name);
  int fd = -1;
  if (device != Device::kNone) {
    int result = OpenDevice(device, true, &fd);
    if (result != 0) return result;
  } else {
    HostName host = ResolveHostName(name);
    if (host.error != 0) return host.error;
    // Like cp, no file is created through a link that leads nowhere.
    if (host.danglingLink) return dos::kInvalidAccess;
    const Claim* claim = ClaimOn(host.path);
    // An entry may come or go between the look and the open: one more look then.
    fd = -EEXIST;
    for (int attempt = 0; attempt < 2 && fd == -EEXIST; ++attempt) {
      struct stat info;
      int found = claim ? Host().LinkStat(host.path, &info) : Host().Stat(host.path, &info);
      if (found == 0) {
        if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return dos::kAccessDenied;
        if (!S_ISREG(info.st_mode)) return dos::kInvalidAccess;
        fd = OpenExistingForWriting(host.path, claim);
      } else if (found == -ENOENT) {
        struct stat entry;
        if (claim) return dos::kFileNotFound;  // the work file has gone
        if (Host().LinkStat(host.path, &entry) == 0) return dos::kInvalidAccess;  // a link to nothing
        fd = CreateNewFile(name, host.path, keep);
      } else {
        return IsMissingEntry(-found) ? dos::kPathNotFound : DosErrorFor(-found, HostOp::kModify);
      }
    }
    if (fd == -EEXIST) return dos::kInvalidAccess;
    if (fd < 0) return -fd;
    file->space_.Start();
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
  file.space_.BeforeWriting(file.fd(), count);
  while (done < count) {
    ssize_t n = Host().Write(file.fd(), bytes + done, count - done);
    if (n < 0) {
      file.space_.Written(done);
      *written = done;
      return WriteFailure(n);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  file.space_.Written(done);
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
    size_t total = 0;
    for (size_t i = next; i < pieces.size() && count < kBatch; ++i) {
      const size_t skip = i == next ? written : 0;
      // writev(2) takes non-const pointers but only reads through them.
      batch[count++] = {const_cast<char*>(pieces[i].data()) + skip, pieces[i].size() - skip};
      total += pieces[i].size() - skip;
    }
    file.space_.BeforeWriting(file.fd(), total);
    ssize_t n = Host().WriteGathered(file.fd(), batch, count);
    if (n > 0) file.space_.Written(static_cast<size_t>(n));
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
    ForgetOpenForReading(file.fd_);
    file.space_.GiveBack(file.fd_);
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
  int found = Host().LinkStat(host.path, &info);
  if (found < 0) {
    if (IsMissingEntry(-found)) return MissingEntryError(-found, host.path);
    return DosErrorFor(-found, HostOp::kModify);
  }
  // Only files are deleted: a host device, pipe or socket reached by its path is as
  // undeletable as a DOS device (as root an unlink would remove /dev/full itself).
  if (!S_ISREG(info.st_mode) || IsReadOnly(info)) return dos::kAccessDenied;
  const Claim* claim = ClaimOn(host.path);
  if (claim && !SameFileIdentity(info, claim->identity)) return dos::kAccessDenied;
  int removed = Host().Unlink(host.path);
  if (removed < 0) return DosErrorFor(-removed, HostOp::kModify);
  if (claim) {
    // Deleted under the lock; letting it go lets the next run take the name.
    EndClaim(host.path);
  }
  return 0;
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
  // Giving the space back sets the modification time, so it comes first.
  file.space_.GiveBack(file.fd());
  int result = Host().SetModificationTime(file.fd(), TimeFromStamp(stamp));
  return result < 0 ? DosErrorFor(-result, HostOp::kModify) : 0;
}

int ReadFileAttributes(std::string_view name, FileAttributes* attributes) {
  HostName host = ResolveHostName(name);
  if (host.error != 0) return host.error;
  int result = Host().ReadAttributes(host.path, attributes);
  return result < 0 ? DosErrorFor(-result, HostOp::kOpenForReading) : 0;
}

}  // namespace platform
