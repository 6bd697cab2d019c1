/*
 * Reports a failed read in two lines: the file's name, then the error code.
 */
#include "common/file_messages.h"

namespace common {

void WriteReadingFailed(const Messages& messages, std::string_view name, int code) {
  WriteLine(messages, "READING FILE ", name, " FAILED");
  WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", code);
}

}  // namespace common
