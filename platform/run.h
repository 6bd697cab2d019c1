// Ending the run. Every end of every program goes through EndRun or RuntimeErrorStop,
// which unwind to RunProgram in main: streams flush on the way out, nothing calls exit.
#pragma once

#include <string>

namespace platform {

/// A place in the code, taken at the call site by a default argument. (Our clang's
/// library lacks std::source_location; the builtins work in both compilers.)
struct CodeLocation {
  const char* file;
  int line;
  /// The location of the caller, when used as a default argument.
  static constexpr CodeLocation Here(const char* file = __builtin_FILE(),
                                     int line = __builtin_LINE()) {
    return {file, line};
  }
};

/// The run-time error of a failed memory allocation.
inline constexpr int kHeapOverflow = 203;

/// Thrown to end the run; RunProgram turns it into the exit code.
struct RunEnded {
  int exitCode = 0;
  /// The code location of a run-time error stop, empty for an ordinary end.
  std::string location;
};

/// Ends the run at once with exit code 0, the end of every refusal and every finished run.
[[noreturn]] void EndRun();

/// The standard run-time error stop: "Runtime error N at L." on standard error and exit
/// code N, where L names the call site that failed.
[[noreturn]] void RuntimeErrorStop(int code,
                                   CodeLocation where = CodeLocation::Here());

/// Under the I/O check: stops the run with the run-time error when the I/O result is not 0.
inline void xCheck(int result, CodeLocation where = CodeLocation::Here()) {
  if (result != 0) RuntimeErrorStop(result, where);
}

/// Runs a program's body and returns its exit code: 0 when the body returns or ends the
/// run, N after a run-time error stop (whose message is written here, after the program's
/// streams have been flushed by unwinding); a failed allocation is the stop with 203.
/// SIGXFSZ is ignored, so that a file size limit fails a write instead of killing.
int RunProgram(void (*body)(int argc, char** argv), int argc, char** argv);

/// Formats a code location as the stable "file.cc:line" form used in run-time errors.
std::string FormatLocation(const CodeLocation& where);

}  // namespace platform
