#include "platform/run.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string_view>

namespace platform {

void EndRun() { throw RunEnded{0, {}}; }

void RuntimeErrorStop(int code, CodeLocation where) {
  throw RunEnded{code, FormatLocation(where)};
}

std::string FormatLocation(const CodeLocation& where) {
  std::string_view file = where.file;
  size_t slash = file.rfind('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return std::string(file) + ":" + std::to_string(where.line);
}

int RunProgram(void (*body)(int argc, char** argv), int argc, char** argv) {
  // A filter whose reader has gone ends quietly, whatever the parent left behind.
  signal(SIGPIPE, SIG_DFL);
  // A file size limit is a failed write with its message (EFBIG), never a silent kill.
  signal(SIGXFSZ, SIG_IGN);
  try {
    try {
      body(argc, argv);
      return 0;
    } catch (const std::bad_alloc&) {
      // Memory ran out: the run-time error stop of a heap overflow, never an abort.
      RuntimeErrorStop(kHeapOverflow);
    }
  } catch (const RunEnded& end) {
    if (end.exitCode != 0) {
      std::string message =
          "Runtime error " + std::to_string(end.exitCode) + " at " + end.location + ".\r\n";
      [[maybe_unused]] ssize_t ignored = write(2, message.data(), message.size());
    }
    return end.exitCode;
  }
}

}  // namespace platform
