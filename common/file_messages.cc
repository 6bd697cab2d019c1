/*
 * Puts the DOS error of a failed open or read into message lines. Both functions return nothing,
 * so acting on the failure stays with the caller.
 */
#include "common/file_messages.h"

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace common {

void WriteReadingFailed(const Messages& messages, std::string_view name, int code) {
  WriteLine(messages, "READING FILE ", name, " FAILED");
  WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", code);
}

void WriteOpenFailure(const Messages& messages, std::string_view what, std::string_view name,
                      int code) {
  // `what` is used for a missing file only and brings its own trailing blank. A code without a
  // case here is shown as a number by the default branch.
  switch (code) {
    case platform::dos::kFileNotFound:
      WriteLine(messages, what, name, " NOT FOUND");
      break;
    case platform::dos::kPathNotFound:
      WriteLine(messages, "PATH ", platform::DirectoryPart(name), " NOT FOUND");
      break;
    case platform::dos::kAccessDenied:
      WriteLine(messages, name, " IS A DIRECTORY");
      break;
    default:
      WriteLine(messages, "FILE ", name, " IS NOT AVAILABLE");
      WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", code);
      break;
  }
}

}  // namespace common
