// Locks that runs take on the files they rewrite, and the wait for a lock that another
// process holds, which names that process as it goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/bound_file.h"

namespace platform {

/// The process that holds a lock, as the host's lock table shows it.
struct LockHolder {
  /// 0 when the host does not tell.
  pid_t pid = 0;
  /// Its program name, printable ASCII only; empty when unknown.
  std::string program;
};

/// Called before a wait for a lock, and again whenever another process holds it.
using WaitingFor = std::function<void(const LockHolder&)>;

/// The holder of the exclusive lock on the open file, as far as the host tells.
LockHolder HolderOf(int fd);

/// Takes the exclusive lock on the open file, waiting for as long as another process
/// holds it: `waiting` is told the holder before the wait and whenever it changes. 0
/// once the lock is taken, or -errno of a host that cannot lock the file.
int LockWaiting(int fd, const WaitingFor& waiting, bool* waited);

/// A lock on a bound file, held from Take until it is destroyed, that other runs
/// rewriting the file respect: two runs on one file, from any directory, take turns.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// Locks the regular file under the name, waiting while another run holds it, and
  /// then the file under the name, should that be another one by then (the one the
  /// other run left). Nothing is locked for a name that does not open, or on a file
  /// system without locks; the run goes on unlocked then.
  void Take(const BoundFile& name, const WaitingFor& waiting, bool* waited);

 private:
  int fd_ = -1;
};

}  // namespace platform
