/*
 * Reads sign, base and digits in one pass from left to right, stopping with a position at the
 * first character that cannot be taken.
 */
#include "platform/number.h"

namespace platform {
namespace {

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value;
}

}  // namespace

NumberResult ParseNumber(std::string_view text) {
  NumberResult result;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // The magnitude may reach 2^31 only for a negative number.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  // 64 bits leave room for the one step past the limit: at most 2^31 * 16 + 15 before the check
  // returns.
  int64_t magnitude = 0;
  size_t firstDigit = i;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) break;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) {
      result.errorPosition = static_cast<int>(i) + 1;
      return result;
    }
  }
  // For "6x" the loop stops at index 1, and for "-" no digit follows; both give position 2.
  if (i < text.size() || i == firstDigit) {
    result.errorPosition = static_cast<int>(i) + 1;
    return result;
  }
  result.ok = true;
  result.value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return result;
}

}  // namespace platform
