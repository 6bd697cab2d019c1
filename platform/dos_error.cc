#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

int DosErrorFor(int hostErrno, HostOp op) {
  switch (hostErrno) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos::kPathNotFound;
    case EISDIR:
      return dos::kAccessDenied;
    case EACCES:
    case EPERM:
      // Reading a file we may not read must not claim "IS A DIRECTORY", which the
      // messages built on 5 say.
      return op == HostOp::kOpenForReading ? dos::kInvalidAccess : dos::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EBADF:
      return dos::kInvalidHandle;
    case EROFS:
      return dos::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos::kDiskWriteError;
    case EIO:
      return op == HostOp::kModify ? dos::kDiskWriteError : dos::kDiskReadError;
    default:
      return dos::kHardwareFailure;
  }
}

}  // namespace platform
