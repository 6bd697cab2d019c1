// Where in its input a stage stands: lines and columns counted as the bytes pass, 64
// bytes at a time, since every byte of a checked conversion passes through here.
#include <bit>
#include <string_view>

#include "platform/byte_vectors.h"
#include "xlt/stages.h"

namespace xlt {
namespace {

struct LineEnds {
  uint64_t count = 0;
  size_t last = std::string_view::npos;  // where the last one stands
};

LineEnds LineEndsOf(std::string_view bytes) {
  LineEnds ends;
  size_t at = 0;
  for (; at + 64 <= bytes.size(); at += 64) {
    if (const uint64_t found = platform::EqualBits64(bytes.data() + at, '\n'); found != 0) {
      ends.count += static_cast<uint64_t>(platform::CountOnes(found));
      ends.last = at + 63 - static_cast<size_t>(std::countl_zero(found));
    }
  }
  for (; at < bytes.size(); ++at) {
    if (bytes[at] == '\n') {
      ++ends.count;
      ends.last = at;
    }
  }
  return ends;
}

}  // namespace

std::pair<uint64_t, uint64_t> Position::Of(std::string_view bytes, size_t at) const {
  const LineEnds ends = LineEndsOf(bytes.substr(0, at));
  const uint64_t column = ends.count == 0 ? column_ + at + 1 : at - ends.last;
  return {lines_ + ends.count + 1, column};
}

void Position::Pass(std::string_view bytes) {
  const LineEnds ends = LineEndsOf(bytes);
  if (ends.count == 0) {
    column_ += bytes.size();
    return;
  }
  lines_ += ends.count;
  column_ = bytes.size() - ends.last - 1;
}

}  // namespace xlt
