// A message stream whose text a test or a fuzzer can read back, and a host whose
// standard input is a given text.
#pragma once

#include <string>
#include <string_view>

#include "common/messages.h"
#include "platform/host_files.h"
#include "platform/text_out.h"

namespace testing_support {

/// Messages written to a file in memory that no directory shows, whatever host is
/// installed meanwhile.
class CapturedMessages {
 public:
  explicit CapturedMessages(common::IoCheck check = common::IoCheck::kOn);
  ~CapturedMessages();
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;
  const common::Messages& messages() const { return messages_; }
  /// Everything written so far.
  std::string Text();

 private:
  int fd_;
  char buffer_[4096];
  platform::TextOut out_;
  common::Messages messages_;
};

/// A host whose standard input reads the given text; everything else is real.
class ScriptedInput : public platform::PassThroughHost {
 public:
  explicit ScriptedInput(std::string input);
  ~ScriptedInput() override;
  ssize_t Read(int fd, void* buffer, size_t count) override;

 private:
  std::string input_;
  size_t pos_ = 0;
  platform::ScopedHost installed_;
};

}  // namespace testing_support
