// Output of trpipe's stream engine collected in memory, through a buffer of a given size.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trpipe/substitute_stream.h"

namespace testing_support {

// The buffer of a StringOutput, made before the output that uses it.
struct OutputStorage {
  std::vector<char> bytes;
};

/// Everything the engine writes, in `text`.
class StringOutput : private OutputStorage, public trpipe::ByteOutput {
 public:
  explicit StringOutput(size_t capacity)
      : OutputStorage{std::vector<char>(capacity)}, ByteOutput(bytes) {}
  std::string text;

 protected:
  void Pass(std::span<const std::string_view> pieces) override {
    for (std::string_view piece : pieces) text += piece;
  }
};

}  // namespace testing_support
