/*
 * Reads a number by choosing the base from its prefix and requiring the digits to use up the rest
 * of the text.
 */
#include "xltgen/number.h"

#include <charconv>

namespace xltgen {

std::optional<int> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.starts_with("$")) {
    text.remove_prefix(1);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // "12x" stops early and 99999999999 overflows int; both give nothing. A minus sign is accepted,
  // so callers check the range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace xltgen
