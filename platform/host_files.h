// The host file system behind a small interface. The DOS layer makes every host call
// through Host(), so a test can install a fake that fails any call it chooses.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// What a file is besides its bytes and its name: what a file rewritten in place keeps.
struct FileAttributes {
  mode_t mode = 0;  // the permission bits, with set-user-ID, set-group-ID and sticky
  uid_t owner = 0;
  gid_t group = 0;
  /// The extended attributes (POSIX ACLs among them): name and value.
  std::vector<std::pair<std::string, std::string>> extended;
};

/// The host file operations the programs use. Results follow the system calls, except
/// that a failure returns -errno instead of setting errno.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  /// open(2): a descriptor, or -errno.
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  /// read(2): the count read, 0 at the end, or -errno.
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  /// write(2): the count written, or -errno.
  virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  /// writev(2): the count written from the pieces in order, or -errno.
  virtual ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) = 0;
  /// close(2): 0 or -errno.
  virtual int Close(int fd) = 0;
  /// dup(2): a new descriptor, or -errno.
  virtual int Dup(int fd) = 0;
  /// stat(2), following links: 0 or -errno.
  virtual int Stat(const std::string& path, struct stat* info) = 0;
  /// lstat(2), not following a link at the last component: 0 or -errno.
  virtual int LinkStat(const std::string& path, struct stat* info) = 0;
  /// fstat(2): 0 or -errno.
  virtual int FStat(int fd, struct stat* info) = 0;
  /// The path with every link, "." and ".." resolved (realpath(3)): 0 or -errno.
  virtual int CanonicalPath(const std::string& path, std::string* canonical) = 0;
  /// ftruncate(2): 0 or -errno.
  virtual int Truncate(int fd, off_t length) = 0;
  /// fallocate(2) keeping the size: disk space for the range of the file, its size and
  /// bytes unchanged: 0 or -errno.
  virtual int Reserve(int fd, off_t offset, off_t length) = 0;
  /// The free space of the file system that holds the file, in bytes, as far as the
  /// process may use it (fstatvfs(3)): 0 or -errno.
  virtual int FreeSpace(int fd, int64_t* bytes) = 0;
  /// fsync(2), the file's data and its entry on the disk: 0 or -errno.
  virtual int Sync(int fd) = 0;
  /// An exclusive flock(2) on the open file, waiting for it or not: 0, -EWOULDBLOCK when
  /// another holds it and wait is false, or -errno.
  virtual int Lock(int fd, bool wait) = 0;
  /// Creates a new file at the path, open for reading and writing with exactly the mode
  /// (whatever the umask) and already under the exclusive lock when it appears under the
  /// name, never through a link: a descriptor, -EEXIST when an entry stands there, or
  /// -errno.
  virtual int CreateLocked(const std::string& path, mode_t mode) = 0;
  /// The attributes of the file at the path (following links): 0 or -errno.
  virtual int ReadAttributes(const std::string& path, FileAttributes* attributes) = 0;
  /// Gives an open file the owner and group, then the mode, then each extended
  /// attribute, each where the process may: 0, or the first -errno (the rest is still
  /// tried).
  virtual int ApplyAttributes(int fd, const FileAttributes& attributes) = 0;
  /// unlink(2): 0 or -errno.
  virtual int Unlink(const std::string& path) = 0;
  /// Sets the modification time of an open file, leaving its access time: 0 or -errno.
  virtual int SetModificationTime(int fd, time_t when) = 0;
  /// The entry names of a directory without "." and "..": 0 or -errno.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  /// The working directory: 0 or -errno. When it has been removed (-ENOENT), *path is the
  /// path it had where the host can tell, else empty.
  virtual int WorkingDirectory(std::string* path) = 0;
};

/// The host the DOS layer uses: the real one unless a test installed another.
HostFiles& Host();

/// The directory part of a host path: "/a/b" for "/a/b/c", "/" for "/c".
std::string HostParentOf(const std::string& path);

/// True when the host path is a directory, following links.
bool IsHostDirectory(const std::string& path);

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
  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) override;
  int Close(int fd) override;
  int Dup(int fd) override;
  int Stat(const std::string& path, struct stat* info) override;
  int LinkStat(const std::string& path, struct stat* info) override;
  int FStat(int fd, struct stat* info) override;
  int CanonicalPath(const std::string& path, std::string* canonical) override;
  int Truncate(int fd, off_t length) override;
  int Reserve(int fd, off_t offset, off_t length) override;
  int FreeSpace(int fd, int64_t* bytes) override;
  int Sync(int fd) override;
  int Lock(int fd, bool wait) override;
  int CreateLocked(const std::string& path, mode_t mode) override;
  int ReadAttributes(const std::string& path, FileAttributes* attributes) override;
  int ApplyAttributes(int fd, const FileAttributes& attributes) override;
  int Unlink(const std::string& path) override;
  int SetModificationTime(int fd, time_t when) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int WorkingDirectory(std::string* path) override;
};

}  // namespace platform
