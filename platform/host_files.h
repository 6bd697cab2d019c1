// The host file system behind a small interface. The DOS layer makes every host call
// through Host(), so a test can install a fake that fails any call it chooses. Names are
// always taken relative to a directory held open (or to kAnyDirectory for a whole path),
// never walked again from a path string.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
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

/// The host file operations the programs use. Results follow the system calls, except
/// that a failure returns -errno instead of setting errno.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  /// openat(2) of the name in the directory: a descriptor above the standard ones, or -errno.
  virtual int Open(int directory, const std::string& name, int flags, mode_t mode) = 0;
  /// read(2): the count read, 0 at the end, or -errno.
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  /// write(2): the count written, or -errno.
  virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  /// writev(2): the count written from the pieces in order, or -errno.
  virtual ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) = 0;
  /// lseek(2) to the start of the file: 0 or -errno.
  virtual int Rewind(int fd) = 0;
  /// close(2): 0 or -errno.
  virtual int Close(int fd) = 0;
  /// dup(2): a new descriptor, or -errno.
  virtual int Dup(int fd) = 0;
  /// fstatat(2) of the name in the directory, not following a link at the name when
  /// noFollow is set: 0 or -errno.
  virtual int Stat(int directory, const std::string& name, struct stat* info, bool noFollow) = 0;
  /// fstat(2), also of a descriptor opened with O_PATH: 0 or -errno.
  virtual int FStat(int fd, struct stat* info) = 0;
  /// The mount that holds the open file (statx(2)'s mount id): 0 or -errno.
  virtual int MountOf(int fd, uint64_t* mount) = 0;
  /// Where the open file lies, as the kernel names it (/proc/self/fd): 0 or -errno.
  virtual int PathOf(int fd, std::string* path) = 0;
  /// ftruncate(2): 0 or -errno.
  virtual int Truncate(int fd, off_t length) = 0;
  /// fsync(2), the file's data and its entry on the disk: 0 or -errno.
  virtual int Sync(int fd) = 0;
  /// syncfs(2), everything of the file system that holds the open file: 0 or -errno.
  virtual int SyncFileSystem(int fd) = 0;
  /// An exclusive flock(2) on the open file without waiting: 0, -EWOULDBLOCK when
  /// another holds it, or -errno.
  virtual int TryLock(int fd) = 0;
  /// A new file without a name in the directory (O_TMPFILE), open for reading and
  /// writing: a descriptor, -EOPNOTSUPP where the file system cannot make one, or -errno.
  virtual int CreateUnnamed(int directory, mode_t mode) = 0;
  /// Gives a file made by CreateUnnamed its name in the directory: 0, -EEXIST when an
  /// entry stands there, or -errno.
  virtual int LinkUnnamed(int fd, int directory, const std::string& name) = 0;
  /// The mode, owner, group and extended attributes of an open file: 0 or -errno.
  virtual int ReadAttributes(int fd, FileAttributes* attributes) = 0;
  /// fchown(2): 0 or -errno.
  virtual int SetOwner(int fd, uid_t owner, gid_t group) = 0;
  /// fchmod(2): 0 or -errno.
  virtual int SetMode(int fd, mode_t mode) = 0;
  /// fsetxattr(2): 0 or -errno.
  virtual int SetAttribute(int fd, const std::string& name, const std::string& value) = 0;
  /// fremovexattr(2): 0 or -errno.
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;
  /// unlinkat(2) of the name in the directory: 0 or -errno.
  virtual int Unlink(int directory, const std::string& name) = 0;
  /// Renames an entry of the directory over another (renameat(2)), or swaps the two
  /// (RENAME_EXCHANGE): 0, -EINVAL or -EOPNOTSUPP where the host cannot swap, or -errno.
  virtual int Rename(int directory, const std::string& from, const std::string& to,
                     bool exchange) = 0;
  /// Sets the modification time of an open file, leaving its access time: 0 or -errno.
  virtual int SetModificationTime(int fd, time_t when) = 0;
  /// The entry names of the directory without "." and "..": 0 or -errno.
  virtual int ListDirectory(int directory, std::vector<std::string>* names) = 0;
  /// The working directory: 0 or -errno. When it has been removed (-ENOENT), *path is the
  /// path it had where the host can tell, else empty.
  virtual int WorkingDirectory(std::string* path) = 0;
};

/// The host the DOS layer uses: the real one unless a test installed another.
HostFiles& Host();

/// True when two stat results are one file: the same device and inode.
inline bool SameFileIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
/// calls they want to fail. A gathered write goes through Write piece by piece, so a
/// fake that overrides Write sees every byte.
class PassThroughHost : public HostFiles {
 public:
  int Open(int directory, const std::string& name, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) override;
  int Rewind(int fd) override;
  int Close(int fd) override;
  int Dup(int fd) override;
  int Stat(int directory, const std::string& name, struct stat* info, bool noFollow) override;
  int FStat(int fd, struct stat* info) override;
  int MountOf(int fd, uint64_t* mount) override;
  int PathOf(int fd, std::string* path) override;
  int Truncate(int fd, off_t length) override;
  int Sync(int fd) override;
  int SyncFileSystem(int fd) override;
  int TryLock(int fd) override;
  int CreateUnnamed(int directory, mode_t mode) override;
  int LinkUnnamed(int fd, int directory, const std::string& name) override;
  int ReadAttributes(int fd, FileAttributes* attributes) override;
  int SetOwner(int fd, uid_t owner, gid_t group) override;
  int SetMode(int fd, mode_t mode) override;
  int SetAttribute(int fd, const std::string& name, const std::string& value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  int Unlink(int directory, const std::string& name) override;
  int Rename(int directory, const std::string& from, const std::string& to,
             bool exchange) override;
  int SetModificationTime(int fd, time_t when) override;
  int ListDirectory(int directory, std::vector<std::string>* names) override;
  int WorkingDirectory(std::string* path) override;
};

}  // namespace platform
