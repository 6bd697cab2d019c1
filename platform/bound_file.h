// A name bound once to the host: the directory its entry lies in, held open, the entry's
// name in that directory, and the file found there. Every later step on the name (probe,
// open, create, replace, stamp, flush, delete) acts relative to that directory, so a
// directory renamed or swapped for a link during the run cannot lead it elsewhere.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace platform {

/// A host directory held open (O_PATH) for the names bound in it; closed with the last.
class HostDirectory {
 public:
  /// Takes the descriptor over.
  explicit HostDirectory(int fd) : fd_(fd) {}
  ~HostDirectory();
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

/// Opens a host directory by its whole path for binding names in it: the directory, or
/// null with *error the host's errno.
std::shared_ptr<const HostDirectory> OpenHostDirectory(const std::string& path, int* error);

/// A name bound to one host entry, or to a device, or to the error that every operation
/// on it gives. Copies share the directory.
class BoundFile {
 public:
  /// Bound to nothing: every operation gives 3 (path not found).
  BoundFile() = default;
  /// A DOS device.
  static BoundFile OfDevice(Device device);
  /// A name that no operation may use, with the DOS error they give.
  static BoundFile Refused(int dosError);
  /// A name whose directory could not be opened, with the host's errno.
  static BoundFile Unreachable(int hostErrno);
  /// The entry `leaf` of the directory, and the file found there when bound: a regular
  /// file or any other entry, never a symbolic link but for one that leads nowhere or to
  /// no file (`link`). `found` is null when no entry stood there.
  static BoundFile Entry(std::shared_ptr<const HostDirectory> directory, std::string leaf,
                         const struct stat* found, bool link = false);
  /// The entry that a symbolic link led to when the name was bound.
  static BoundFile ThroughLink(std::shared_ptr<const HostDirectory> directory,
                               std::string leaf, const struct stat& found);

  Device device() const { return device_; }
  /// True for an entry in a directory that is held open.
  bool reachable() const { return directory_ != nullptr; }
  /// The DOS error that an operation of the kind gives on a name that is not reachable.
  int Refusal(HostOp op) const;
  /// The host's errno for a name that is not reachable: why its directory did not open,
  /// or ENOENT for a name refused before it reached the host.
  int HostError() const { return hostErrno_ != 0 ? hostErrno_ : ENOENT; }
  /// The directory's descriptor (reachable names only).
  int directory() const { return directory_->fd(); }
  /// The entry's name in the directory, in the host's spelling.
  const std::string& leaf() const { return leaf_; }
  /// True when an entry stood under the name when it was bound, or since the run made one.
  bool found() const { return found_; }
  /// The file found: its device and inode (and type) tell it apart.
  const struct stat& identity() const { return identity_; }
  /// True when the entry is a symbolic link that leads nowhere, or to something that is
  /// no regular file or directory; every operation on it is refused.
  bool link() const { return link_; }
  /// True for a link that leads nowhere.
  bool danglingLink() const { return link_ && !found_; }
  /// True when a symbolic link under the name led to the entry bound.
  bool throughLink() const { return throughLink_; }
  /// True when both names are bound to one host file (the same device and inode).
  bool SameFileAs(const BoundFile& other) const;

  /// Records that the file now under the name is the one the run made or emptied there.
  void Adopt(const struct stat& identity);

 private:
  Device device_ = Device::kNone;
  int refusal_ = dos::kPathNotFound;  // 0 when reachable or a device
  int hostErrno_ = 0;                 // for Unreachable
  std::shared_ptr<const HostDirectory> directory_;
  std::string leaf_;
  bool found_ = false;
  bool link_ = false;
  bool throughLink_ = false;
  struct stat identity_ = {};
};

/// Binds the entry `name` of the directory as it stands: a regular file or any other
/// entry as found; a symbolic link to a regular file or a directory as the entry it leads
/// to, where that lies; any other link as itself, which no operation takes; a missing
/// entry under the name.
BoundFile BindEntry(std::shared_ptr<const HostDirectory> directory, const std::string& name);

/// Binds a host path exactly as it is written, with no DOS rule: its directory opened
/// once (following links on the way, as any program that opens the path does), and its
/// last component bound there by BindEntry. A path that ends in "/", "." or ".." names a
/// directory and binds to EISDIR.
BoundFile BindHostPath(const std::string& path);

}  // namespace platform
