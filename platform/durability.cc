/*
 * Resolves a DOS name, opens the file or its parent directory and syncs that descriptor, with host
 * failures turned into DOS error numbers; a newly created file needs both calls, one for its
 * contents and one for its entry.
 */
#include "platform/durability.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace platform {

int SyncFile(std::string_view name) {
  HostName host = ResolveHostName(name);
  if (host.error != 0) return host.error;
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO.
  int fd = Host().Open(host.path, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) return DosErrorFor(-fd, HostOp::kModify);
  int synced = Host().Sync(fd);
  Host().Close(fd);
  return synced < 0 ? DosErrorFor(-synced, HostOp::kModify) : 0;
}

int SyncDirectoryOf(std::string_view name) {
  HostName host = ResolveHostName(name);
  if (host.error != 0) return host.error;
  int fd = Host().Open(HostParentOf(host.path), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return DosErrorFor(-fd, HostOp::kModify);
  int synced = Host().Sync(fd);
  Host().Close(fd);
  // Some file systems cannot sync a directory; their entries are then as safe as they get.
  return synced < 0 && synced != -EINVAL ? DosErrorFor(-synced, HostOp::kModify) : 0;
}

}  // namespace platform
