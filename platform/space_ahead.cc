#include "platform/space_ahead.h"

#include <sys/stat.h>

#include "platform/host_files.h"

namespace platform {

void SpaceAhead::TakeNext() {
  int64_t free = 0;
  const bool roomy = Host().FreeSpace(fd_, &free) == 0 && free >= kStretch + kLeaveFree;
  // A refusal may still have taken part of the stretch: that too is given back.
  if (roomy) takenFd_ = fd_;
  if (!roomy || Host().Reserve(fd_, written_, kStretch) != 0) {
    fd_ = -1;
    return;
  }
  taken_ = written_ + kStretch;
}

void SpaceAhead::GiveBack() {
  // Cut at the size the file has, which frees what lies past it and changes no byte.
  struct stat info;
  if (takenFd_ >= 0 && Host().FStat(takenFd_, &info) == 0) Host().Truncate(takenFd_, info.st_size);
  *this = {};
}

}  // namespace platform
