/*
 * Compares an open handle with a bound name, or two handles with each other, by the identity that
 * FStat reports; a failed call counts as no match.
 */
#include "platform/same_file.h"

#include <sys/stat.h>

#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {

bool HandleIsFile(int handle, const BoundFile& name) {
  struct stat info;
  return name.found() && !name.link() && host::FStat(handle, &info) == 0 &&
         S_ISREG(info.st_mode) && SameFileIdentity(info, name.identity());
}

bool HandlesAreOneRegularFile(int a, int b) {
  struct stat info;
  // A shared identity alone would let a pipe through, hence the type check.
  return HandlesShareOneFile(a, b) && host::FStat(a, &info) == 0 && S_ISREG(info.st_mode);
}

bool HandlesShareOneFile(int a, int b) {
  struct stat infoA, infoB;
  return host::FStat(a, &infoA) == 0 && host::FStat(b, &infoB) == 0 &&
         SameFileIdentity(infoA, infoB);
}

}  // namespace platform
