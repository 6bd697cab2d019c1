#include "tests/support/captured_messages.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"

namespace testing_support {

CapturedMessages::CapturedMessages(common::IoCheck check)
    : messages_(out_, check) {
  out_.Create("messages.txt", buffer_, platform::Flushing::kEachLine);
}

CapturedMessages::~CapturedMessages() { out_.Close(); }

std::string CapturedMessages::Text() {
  out_.Flush();
  return dir_.Read("messages.txt");
}

ScriptedInput::ScriptedInput(std::string input) : input_(std::move(input)), installed_(*this) {
  platform::ResetAnswerInput();
}

ScriptedInput::~ScriptedInput() { platform::ResetAnswerInput(); }

ssize_t ScriptedInput::Read(int fd, void* buffer, size_t count) {
  if (fd != 0) return PassThroughHost::Read(fd, buffer, count);
  // One short piece at a time, as a terminal or a pipe hands them out.
  size_t n = std::min({count, input_.size() - pos_, size_t{3}});
  std::memcpy(buffer, input_.data() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

}  // namespace testing_support
