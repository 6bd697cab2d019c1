#include "trline/whole_lines.h"

#include <bit>

#include "platform/byte_vectors.h"

namespace trline {
namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;

// Which of the (at most 64) bytes are CR, one bit each.
uint64_t CarriageReturns(const char* bytes, size_t available) {
  uint64_t found = 0;
  if (available >= 64) return platform::EqualBits64(bytes, kCR);
  for (size_t k = 0; k < available; ++k) found |= uint64_t{bytes[k] == kCR} << k;
  return found;
}

}  // namespace

size_t WholeLines(std::string_view text, int longest, int64_t* lines) {
  const char* bytes = text.data();
  const size_t size = text.size();
  const size_t limit = static_cast<size_t>(longest);
  size_t start = 0;  // of the line being looked at
  int64_t count = 0;
  for (size_t group = 0; group < size; group += 64) {
    for (uint64_t crs = CarriageReturns(bytes + group, size - group); crs != 0; crs &= crs - 1) {
      const size_t at = group + static_cast<size_t>(std::countr_zero(crs));
      if (at - start > limit || at + 1 >= size || bytes[at + 1] != kLF) {
        *lines = count;
        return start;
      }
      ++count;
      start = at + 2;
    }
    if (start + limit < group + 64) break;  // a line too long, whose CR is further on
  }
  *lines = count;
  return start;
}

}  // namespace trline
