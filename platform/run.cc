#include "platform/run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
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

namespace {

// The C++ runtime ends the program when it has no memory left even for the exception that
// would report a failed allocation; that is a heap overflow too. Any other way to the
// terminate handler is a fault of the program, and aborts.
[[noreturn]] void TerminateOnHeapOverflow() {
  if (!std::current_exception()) {
#define XLT_LINE_TEXT(line) #line
#define XLT_LINE(line) XLT_LINE_TEXT(line)
    // Written without an allocation: there is no memory for one.
    static constexpr char kMessage[] = "Runtime error 203 at run.cc:" XLT_LINE(__LINE__) ".\r\n";
#undef XLT_LINE
#undef XLT_LINE_TEXT
    [[maybe_unused]] ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
    _exit(kHeapOverflow);
  }
  std::abort();
}

}  // namespace

int RunProgram(void (*body)(int argc, char** argv), int argc, char** argv) {
  std::set_terminate(TerminateOnHeapOverflow);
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
