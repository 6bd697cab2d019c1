#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "platform/dos_file.h"

namespace fuzzing {

ssize_t CapturingHost::Write(int fd, const void* buffer, size_t count) {
  if (fd != kDescriptor) return PassThroughHost::Write(fd, buffer, count);
  text.append(static_cast<const char*>(buffer), count);
  return static_cast<ssize_t>(count);
}

CapturedMessages::CapturedMessages(common::IoCheck check)
    : installed_(host_),
      out_(platform::DosFile::Standard(CapturingHost::kDescriptor), buffer_,
           platform::Flushing::kEachLine),
      messages_(out_, check) {}

std::string CapturedMessages::Text() {
  out_.Flush();
  return host_.text;
}

const testing_support::TempDir& ScratchDir() {
  static const testing_support::TempDir dir(/*enter=*/false);
  return dir;
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

void Mismatch(std::string_view what, std::string_view expected, std::string_view actual) {
  std::fprintf(stderr, "MISMATCH in %.*s\n  model: %s\n  real:  %s\n", static_cast<int>(what.size()),
               what.data(), Printable(expected).c_str(), Printable(actual).c_str());
  std::abort();
}

}  // namespace fuzzing
