// The run's own work file: created private and locked, never through a link, so that
// other runs in the directory wait for it, and no file of anyone else is taken for it.
#pragma once

#include <sys/stat.h>

#include "platform/bound_file.h"
#include "platform/dos_file.h"
#include "platform/file_lock.h"

namespace platform {

/// The work file of an in-place run, held under an exclusive lock from its claim until
/// it is deleted or the claim ends.
class WorkFile {
 public:
  WorkFile() = default;
  /// Ends the claim; the file stays.
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  /// Makes the bound name the run's own work file: a new file, private to its owner
  /// (mode 0600 whatever the umask) and locked as it appears under the name; or a file
  /// an earlier run left there (*leftBehind), taken once no other run holds it, while
  /// `waiting` is told who does. A file left there is taken only when it is a regular
  /// file of this user with one link and mode 0600, on the directory's own file system;
  /// anything else is refused with 12 and left alone, a link or any other entry that is
  /// no regular file too, a directory or a read-only file with 5; 3 for a missing
  /// directory. Nothing is changed while it waits, and a file its holder deleted
  /// meanwhile is not taken: a new one is created instead.
  int Claim(const BoundFile& name, const WaitingFor& waiting, bool* leftBehind, bool* waited);

  /// A handle that writes the file from its start, the file emptied: the I/O result.
  int OpenForWriting(DosFile* file);
  /// A handle that reads the file from its start: the I/O result.
  int OpenForReading(DosFile* file);
  /// Flushes the file to the disk: the I/O result.
  int Sync();
  /// True while the name still leads to the claimed file.
  bool UnderItsName() const;
  /// Deletes the file, when the name still leads to it, and ends the claim: the I/O
  /// result.
  int Delete();

 private:
  int TakeExisting(bool* leftBehind, bool* waited, const WaitingFor& waiting, int* claimed);
  void Hold(int fd);

  BoundFile name_;
  int fd_ = -1;  // open for reading and writing, and holding the lock
  struct stat identity_ = {};
};

}  // namespace platform
