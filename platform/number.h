// Text to number: an optional sign, then decimal digits or "$" and hexadecimal digits,
// within the signed 32-bit range.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

/// The outcome of a conversion.
struct NumberResult {
  bool ok = false;
  int32_t value = 0;
  /// On failure, the position (from 1) of the first character not taken: one past the
  /// end when the text ends before a number is complete, the digit at which the value
  /// left the 32-bit range.
  int errorPosition = 0;
};

/// Converts the whole text ("65", "+65", "-1", "$41", "-$80000000").
NumberResult ParseNumber(std::string_view text);

}  // namespace platform
