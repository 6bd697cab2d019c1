// Reading a fuzzer's input as a sequence of choices: each call takes the next bytes, and
// an exhausted input gives zeros and empty strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzing {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }

  /// The next byte, or 0.
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }

  /// A number from 0 to n - 1 (n from 1 to 65536), from one or two bytes.
  size_t Below(size_t n) {
    size_t value = Byte();
    if (n > 256) value = value << 8 | Byte();
    return value % n;
  }

  /// The next count bytes (fewer when the input ends).
  std::string Bytes(size_t count) {
    std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return std::string(taken);
  }

  /// A string of up to maxLength bytes, its length taken first.
  std::string String(size_t maxLength) { return Bytes(Below(maxLength + 1)); }

  /// Everything left.
  std::string_view Rest() {
    std::string_view all = rest_;
    rest_ = {};
    return all;
  }

 private:
  std::string_view rest_;
};

/// Stops the fuzzer with a report when the real code and its model disagree.
[[noreturn]] void Mismatch(std::string_view what, std::string_view expected,
                           std::string_view actual);

}  // namespace fuzzing
