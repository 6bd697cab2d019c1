/*
 * Tells whether two names or handles reach one host file by comparing the identity in two stat
 * results. Device names never match, and a failed open, lookup or stat also answers false, so
 * false does not prove that the files differ.
 */
#include "platform/same_file.h"

#include <sys/stat.h>

#include "platform/dos_file.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace platform {

bool SameHostFile(std::string_view source, std::string_view destination) {
  if (DeviceOf(source) != Device::kNone || DeviceOf(destination) != Device::kNone) return false;
  DosFile held;
  if (OpenForReading(source, &held) != 0) return false;
  HostName host = ResolveHostName(destination);
  struct stat a, b;
  return host.error == 0 && Host().FStat(held.fd(), &a) == 0 &&
         Host().Stat(host.path, &b) == 0 && SameFileIdentity(a, b);
}

bool HandleIsFile(int handle, std::string_view name) {
  if (DeviceOf(name) != Device::kNone) return false;
  HostName host = ResolveHostName(name);
  struct stat a, b;
  return host.error == 0 && Host().FStat(handle, &a) == 0 && S_ISREG(a.st_mode) &&
         Host().Stat(host.path, &b) == 0 && SameFileIdentity(a, b);
}

bool HandlesAreOneRegularFile(int a, int b) {
  struct stat info;
  // One S_ISREG test is enough: HandlesShareOneFile has already shown that both handles have the
  // same identity.
  return HandlesShareOneFile(a, b) && Host().FStat(a, &info) == 0 && S_ISREG(info.st_mode);
}

bool HandlesShareOneFile(int a, int b) {
  struct stat infoA, infoB;
  return Host().FStat(a, &infoA) == 0 && Host().FStat(b, &infoB) == 0 &&
         SameFileIdentity(infoA, infoB);
}

}  // namespace platform
