#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {
namespace {

// How long a waiter sleeps between two tries, and how many tries pass between two looks
// at who holds the lock.
constexpr auto kPause = std::chrono::milliseconds(20);
constexpr int kTriesBetweenLooks = 50;

// A program name as the messages may show it.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (c < 32 || c > 126) c = '?';
  }
  return text;
}

}  // namespace

LockHolder HolderOf(int fd) {
  struct stat info;
  if (host::FStat(fd, &info) != 0) return {};
  // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1835021 0 EOF", the device in
  // hexadecimal; a waiter's line has "->" after the number.
  std::ifstream locks("/proc/locks");
  LockHolder byInode;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, where;
    pid_t pid = 0;
    if (!(fields >> number >> kind >> advisory >> access >> pid >> where)) continue;
    unsigned deviceMajor = 0, deviceMinor = 0;
    unsigned long inode = 0;
    if (kind != "FLOCK" || pid <= 0 ||
        std::sscanf(where.c_str(), "%x:%x:%lu", &deviceMajor, &deviceMinor, &inode) != 3 ||
        inode != info.st_ino) {
      continue;
    }
    LockHolder holder{pid, {}};
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, holder.program);
    holder.program = Printable(holder.program);
    if (deviceMajor == major(info.st_dev) && deviceMinor == minor(info.st_dev)) return holder;
    // Some file systems show another device in the table than stat does.
    if (byInode.pid == 0) byInode = holder;
  }
  return byInode;
}

int LockWaiting(int fd, const WaitingFor& waiting, bool* waited) {
  int locked = host::TryLock(fd);
  if (locked != -EWOULDBLOCK) return locked;
  LockHolder told = HolderOf(fd);
  // The holder may have let it go between the try and the look.
  locked = host::TryLock(fd);
  if (locked != -EWOULDBLOCK) return locked;
  *waited = true;
  waiting(told);
  for (int tries = 1;; ++tries) {
    std::this_thread::sleep_for(kPause);
    locked = host::TryLock(fd);
    if (locked != -EWOULDBLOCK) return locked;
    if (tries % kTriesBetweenLooks != 0) continue;
    const LockHolder now = HolderOf(fd);
    if (now.pid != 0 && now.pid != told.pid) {
      told = now;
      waiting(told);
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) Host().Close(fd_);
}

void FileLock::Take(const BoundFile& name, const WaitingFor& waiting, bool* waited) {
  if (fd_ >= 0 || name.device() != Device::kNone || !name.reachable()) return;
  for (;;) {
    const int fd = Host().Open(name.directory(), name.leaf(),
                               O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (fd < 0) return;
    struct stat locked, under;
    if (host::FStat(fd, &locked) != 0 || !S_ISREG(locked.st_mode) ||
        LockWaiting(fd, waiting, waited) != 0) {
      Host().Close(fd);
      return;
    }
    // The lock is only worth something on the file under the name now: the run that
    // held it may have put a new file in its place.
    if (host::Stat(name.directory(), name.leaf(), &under, /*noFollow=*/true) == 0 &&
        SameFileIdentity(under, locked)) {
      fd_ = fd;
      return;
    }
    Host().Close(fd);
  }
}

}  // namespace platform
