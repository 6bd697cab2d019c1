// What the fuzz targets share: a message stream kept in memory and a scratch directory
// for the files of the engines, both reused from one input to the next.
#pragma once

#include <string>
#include <string_view>

#include "common/messages.h"
#include "platform/host_files.h"
#include "platform/text_out.h"
#include "tests/support/temp_dir.h"

namespace fuzzing {

/// A host that keeps in memory what is written on one made-up descriptor.
class CapturingHost : public platform::PassThroughHost {
 public:
  /// A descriptor number that no real file has.
  static constexpr int kDescriptor = 1 << 20;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  std::string text;
};

/// A message stream whose text stays in memory, for the lifetime of this object.
class CapturedMessages {
 public:
  explicit CapturedMessages(common::IoCheck check = common::IoCheck::kOn);
  const common::Messages& messages() const { return messages_; }
  /// Everything written so far.
  std::string Text();

 private:
  CapturingHost host_;
  platform::ScopedHost installed_;
  char buffer_[4096];
  platform::TextOut out_;
  common::Messages messages_;
};

/// The fuzzer's scratch directory, made at the first call and kept to the end.
const testing_support::TempDir& ScratchDir();

/// Text with every byte outside printable ASCII written as \xNN, for reports.
std::string Printable(std::string_view text);

}  // namespace fuzzing
