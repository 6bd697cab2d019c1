// Replacing a file by a new text without ever deleting it first: the new text goes into
// a private temporary file beside it, which gets the old file's owner, group, mode and
// extended attributes once its data is written, and is then renamed over it in one step
// once the old one is known to be still what the run read. At every moment the name holds
// the old text or the whole new one.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/bound_file.h"
#include "platform/dos_file.h"
#include "platform/host_files.h"

namespace platform {

/// What a file was when the run read it: which file, how long, when last written and
/// changed. A file written, truncated, renamed over, linked or given other attributes
/// since is another state.
struct FileState {
  /// The state in a stat result.
  static FileState Of(const struct stat& info);

  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
  struct timespec changed = {};

  bool operator==(const FileState& other) const;
};

/// The state of an open file: the I/O result.
int ReadState(DosFile& file, FileState* state);

/// The mode, owner, group and extended attributes of an open file: the I/O result.
int ReadAttributes(DosFile& file, FileAttributes* attributes);

/// What of a file's attributes a new file could not be given.
struct NotKept {
  enum What { kNothing, kOwner, kGroup, kMode, kAttribute } what = kNothing;
  /// The extended attribute, for kAttribute.
  std::string attribute;
};

/// A new text for a bound file on its way to take the file's place.
class Replacement {
 public:
  Replacement() = default;
  /// Deletes the temporary file unless it has taken the target's place.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  /// Creates the temporary file in the target's directory under a new name that marks it
  /// as the target's (".NAME.xltnew-XXXXXX"), never through a link, private to its owner
  /// and locked: 0 or -errno.
  int Begin(const BoundFile& target);
  /// The temporary file, open for writing the new text.
  DosFile& file() { return file_; }
  /// Gives the written file the attributes (owner and group first, then the mode, then
  /// the extended attributes, and none that the old file lacked), checking each: what
  /// could not be given. Set-user and set-group bits and file capabilities come back
  /// here, after the data, since a write would clear them.
  NotKept Keep(const FileAttributes& attributes);
  /// What PutInPlace gives for a target that is another file or has changed.
  static constexpr int kChanged = 1;
  /// Puts the temporary file in the target's place, if the target is still `expected`:
  /// 0 when it is in place (and the binding holds the new file), kChanged when the target
  /// is another file or has changed (the temporary file is deleted), or -errno of the
  /// host's refusal.
  int PutInPlace(BoundFile* target, const FileState& expected);
  /// Deletes the temporary file unless it is in place.
  void Abandon();

 private:
  BoundFile target_;
  std::string temporary_;
  DosFile file_;
  struct stat identity_ = {};
  bool placed_ = false;
};

}  // namespace platform
