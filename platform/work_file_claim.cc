#include "platform/work_file_claim.h"

#include <fcntl.h>

#include <cerrno>
#include <map>

#include "platform/dos_error.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace platform {
namespace {

// The run's work file: the locked descriptor, by host path.
std::map<std::string, Claim>& Claims() {
  static std::map<std::string, Claim> claims;
  return claims;
}

}  // namespace

const Claim* ClaimOn(const std::string& path) {
  auto it = Claims().find(path);
  return it == Claims().end() ? nullptr : &it->second;
}

void EndClaim(const std::string& path) {
  auto it = Claims().find(path);
  if (it == Claims().end()) return;
  Host().Close(it->second.fd);
  Claims().erase(it);
}

WorkFileClaim ClaimWorkFile(std::string_view name, const std::function<void()>& waiting) {
  HostName host = ResolveHostName(name);
  if (host.error != 0) return {host.error, false};
  if (host.link) return {dos::kInvalidAccess, false};
  const std::string& path = host.path;
  bool saidWaiting = false;
  for (;;) {
    int fd = Host().CreateLocked(path, 0600);
    if (fd >= 0) {
      struct stat identity;
      Host().FStat(fd, &identity);
      Claims()[path] = {fd, identity};
      BindCreatedFile(name, path);
      return {};
    }
    if (fd != -EEXIST) {
      return {IsMissingEntry(-fd) ? dos::kPathNotFound : DosErrorFor(-fd, HostOp::kModify), false};
    }
    // Something stands under the name: a file another run holds, or one left behind.
    struct stat entry;
    if (Host().LinkStat(path, &entry) != 0) continue;  // gone meanwhile
    if (S_ISDIR(entry.st_mode)) return {dos::kAccessDenied, false};
    if (!S_ISREG(entry.st_mode)) return {dos::kInvalidAccess, false};
    fd = Host().Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
    if (fd == -ENOENT) continue;
    if (fd == -ELOOP) return {dos::kInvalidAccess, false};
    if (fd < 0) return {DosErrorFor(-fd, HostOp::kOpenForReading), false};
    int locked = Host().Lock(fd, /*wait=*/false);
    if (locked == -EWOULDBLOCK) {
      if (!saidWaiting) waiting();
      saidWaiting = true;
      locked = Host().Lock(fd, /*wait=*/true);
    }
    struct stat held;
    if (locked != 0 || Host().FStat(fd, &held) != 0) {
      Host().Close(fd);
      return {DosErrorFor(-locked, HostOp::kModify), false};
    }
    // The lock is only worth something on the file that stands under the name now: the
    // holder may have deleted it, and a third run created a new one.
    if (held.st_nlink == 0 || !S_ISREG(held.st_mode) ||
        Host().LinkStat(path, &entry) != 0 || !SameFileIdentity(entry, held)) {
      Host().Close(fd);
      continue;
    }
    Claims()[path] = {fd, held};
    return {0, true};
  }
}

}  // namespace platform
