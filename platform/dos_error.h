// DOS error numbers, the I/O results that the programs test and show, and the mapping of
// host errors onto them by meaning.
#pragma once

#include <cerrno>

namespace platform {

namespace dos {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInvalidAccess = 12;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kWriteProtected = 150;
inline constexpr int kHardwareFailure = 162;
}  // namespace dos

/// What the failing host call was doing; the same errno means different things.
enum class HostOp {
  kOpenForReading,  // opening an existing file to read it
  kRead,            // reading from an open file
  kModify,          // creating, truncating, writing, closing, deleting, restamping
};

/// True for the errno values of an entry that is not there (ENOENT) or a path through
/// something that is no directory (ENOTDIR).
inline bool IsMissingEntry(int hostErrno) { return hostErrno == ENOENT || hostErrno == ENOTDIR; }

/// Returns the DOS error number for a host errno value (never 0). ENOENT is always file
/// not found here; callers that know the parent directory is missing turn it into 3.
int DosErrorFor(int hostErrno, HostOp op);

}  // namespace platform
