/*
 * Keeps messages in an anonymous memory file for reading back, and feeds standard input from a
 * string. The message stream is buffered, so reading the text and destroying the object both flush
 * it first.
 */
#include "tests/support/captured_messages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/console.h"

namespace testing_support {

CapturedMessages::CapturedMessages(common::IoCheck check)
    : fd_(memfd_create("messages", MFD_CLOEXEC)),
      out_(platform::DosFile::Standard(fd_), buffer_, platform::Flushing::kEachLine),
      messages_(out_, check) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
}

CapturedMessages::~CapturedMessages() {
  out_.Flush();
  close(fd_);
}

std::string CapturedMessages::Text() {
  out_.Flush();
  std::string text;
  char block[4096];
  for (off_t at = 0;;) {
    // Reading at an explicit offset leaves the descriptor's write position alone, so later
    // messages still append.
    ssize_t n = pread(fd_, block, sizeof block, at);
    if (n <= 0) return text;
    text.append(block, static_cast<size_t>(n));
    at += n;
  }
}

ScriptedInput::ScriptedInput(std::string input) : input_(std::move(input)), installed_(*this) {
  platform::ResetAnswerInput();
}

ScriptedInput::~ScriptedInput() { platform::ResetAnswerInput(); }

// Given room for 3 bytes or more, the input "y\nn\n" arrives as 3 bytes, then 1, then 0, which
// means end of input.
ssize_t ScriptedInput::Read(int fd, void* buffer, size_t count) {
  if (fd != 0) return PassThroughHost::Read(fd, buffer, count);
  // One short piece at a time, as a terminal or a pipe hands them out.
  size_t n = std::min({count, input_.size() - pos_, size_t{3}});
  std::memcpy(buffer, input_.data() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

}  // namespace testing_support
