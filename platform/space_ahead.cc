#include "platform/space_ahead.h"

#include <sys/stat.h>

#include "platform/host_files.h"

namespace platform {

void SpaceAhead::TakeNext(int fd) {
  int64_t free = 0;
  const bool roomy = Host().FreeSpace(fd, &free) == 0 && free >= kStretch + kLeaveFree;
  // A refusal may still have taken part of the stretch: that too is given back.
  tried_ = tried_ || roomy;
  taking_ = roomy && Host().Reserve(fd, written_, kStretch) == 0;
  if (taking_) taken_ = written_ + kStretch;
}

void SpaceAhead::GiveBack(int fd) {
  // Cut at the size the file has, which frees what lies past it and changes no byte.
  struct stat info;
  if (tried_ && Host().FStat(fd, &info) == 0) Host().Truncate(fd, info.st_size);
  *this = {};
}

}  // namespace platform
