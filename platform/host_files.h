// The host's file operations whose failures the programs meet and handle, behind a small
// interface: opening and creating a file, reading, writing, closing, flushing, deleting,
// renaming and restamping it, and giving it its attributes. The DOS layer makes them
// through Host(), so that a test can install a fake that fails any of them on any file.
// Every other host call (looking at an entry, listing a directory, locking) goes straight
// to the system through host_calls.h. Names are always taken relative to a directory held
// open (or to kAnyDirectory for a whole path), never walked again from a path string.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// The directory argument that takes a name as a whole path (AT_FDCWD).
inline constexpr int kAnyDirectory = AT_FDCWD;

/// What a file is besides its bytes and its name: what a file rewritten in place keeps.
struct FileAttributes {
  mode_t mode = 0;  // the permission bits, with set-user-ID, set-group-ID and sticky
  uid_t owner = 0;
  gid_t group = 0;
  /// The extended attributes (POSIX ACLs and file capabilities among them): name and value.
  std::vector<std::pair<std::string, std::string>> extended;
};

/// The file operations the programs handle the failures of. Results follow the system
/// calls, except that a failure returns -errno instead of setting errno.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  /// openat(2) of the name in the directory (O_TMPFILE makes a file without a name in it):
  /// a descriptor above the standard ones, or -errno.
  virtual int Open(int directory, const std::string& name, int flags, mode_t mode) = 0;
  /// read(2): the count read, 0 at the end, or -errno.
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  /// writev(2): the count written from the pieces in order, or -errno.
  virtual ssize_t Write(int fd, const struct iovec* pieces, int count) = 0;
  /// close(2): 0 or -errno.
  virtual int Close(int fd) = 0;
  /// fsync(2), the file's data and its entry on the disk: 0 or -errno.
  virtual int Sync(int fd) = 0;
  /// unlinkat(2) of the name in the directory: 0 or -errno.
  virtual int Unlink(int directory, const std::string& name) = 0;
  /// Renames an entry of the directory over another (renameat(2)), or swaps the two
  /// (RENAME_EXCHANGE): 0, -EINVAL or -EOPNOTSUPP where the host cannot swap, or -errno.
  virtual int Rename(int directory, const std::string& from, const std::string& to,
                     bool exchange) = 0;
  /// Sets the modification time of an open file, leaving its access time: 0 or -errno.
  virtual int SetModificationTime(int fd, time_t when) = 0;
  /// The mode, owner, group and extended attributes of an open file: 0 or -errno.
  virtual int ReadAttributes(int fd, FileAttributes* attributes) = 0;
  /// fchown(2): 0 or -errno.
  virtual int SetOwner(int fd, uid_t owner, gid_t group) = 0;
  /// fchmod(2): 0 or -errno.
  virtual int SetMode(int fd, mode_t mode) = 0;
  /// fsetxattr(2) of the value, or fremovexattr(2) when it is null: 0 or -errno.
  virtual int SetAttribute(int fd, const std::string& name, const std::string* value) = 0;
};

/// The host the DOS layer uses: the real one unless a test installed another.
HostFiles& Host();

/// Writes one buffer through the host: the count written, or -errno.
inline ssize_t WriteBuffer(int fd, const void* buffer, size_t count) {
  struct iovec piece = {const_cast<void*>(buffer), count};  // writev only reads it
  return Host().Write(fd, &piece, 1);
}

/// The real host, calling the system directly.
HostFiles& RealHost();

/// Installs a host for the lifetime of this object (tests), restoring the previous one.
class ScopedHost {
 public:
  explicit ScopedHost(HostFiles& host);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  HostFiles* previous_;
};

/// A host that passes every call to the real one; tests derive from it and override the
/// calls they want to fail.
class PassThroughHost : public HostFiles {
 public:
  int Open(int directory, const std::string& name, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const struct iovec* pieces, int count) override;
  int Close(int fd) override;
  int Sync(int fd) override;
  int Unlink(int directory, const std::string& name) override;
  int Rename(int directory, const std::string& from, const std::string& to,
             bool exchange) override;
  int SetModificationTime(int fd, time_t when) override;
  int ReadAttributes(int fd, FileAttributes* attributes) override;
  int SetOwner(int fd, uid_t owner, gid_t group) override;
  int SetMode(int fd, mode_t mode) override;
  int SetAttribute(int fd, const std::string& name, const std::string* value) override;
};

}  // namespace platform
