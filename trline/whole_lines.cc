#include "trline/whole_lines.h"

#include <bit>

#include "platform/byte_vectors.h"

namespace trline {
namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;

size_t WholeLinesPlainly(std::string_view text, int longest, int64_t* lines) {
  const size_t limit = static_cast<size_t>(longest);
  size_t start = 0;  // of the line being looked at
  int64_t count = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != kCR) continue;
    if (at - start > limit || at + 1 >= text.size() || text[at + 1] != kLF) break;
    ++count;
    start = at + 2;
  }
  *lines = count;
  return start;
}

// Which of the (at most 64) bytes are CR, one bit each.
uint64_t CarriageReturns(const char* bytes, size_t available) {
  uint64_t found = 0;
  if (available >= 64) return platform::EqualBits64(bytes, kCR);
  for (size_t k = 0; k < available; ++k) found |= uint64_t{bytes[k] == kCR} << k;
  return found;
}

size_t WholeLinesBy64(std::string_view text, int longest, int64_t* lines) {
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

#if defined(XLT_BYTE_SHUFFLES)
// Text mostly passes: the CRs of 64 bytes are counted at once, and only where a CR is not
// followed by its LF or a line may be too long are the lines gone through one by one.
XLT_BYTE_SHUFFLES size_t WholeLinesByMasks(std::string_view text, int longest, int64_t* lines) {
  const char* bytes = text.data();
  const size_t size = text.size();
  const size_t limit = static_cast<size_t>(longest);
  const __m512i returns = _mm512_set1_epi8(kCR), feeds = _mm512_set1_epi8(kLF);
  size_t start = 0;  // after the last CR LF
  uint64_t lone = 0, tooLong = 0, previousReturn = 0;
  int64_t count = 0;
  for (size_t group = 0; group < size; group += 64) {
    const __mmask64 inText = size - group >= 64 ? ~__mmask64{0} : (__mmask64{1} << (size - group)) - 1;
    const __m512i block = _mm512_maskz_loadu_epi8(inText, bytes + group);
    const uint64_t crs = _mm512_mask_cmpeq_epi8_mask(inText, block, returns);
    const uint64_t lfs = _mm512_cmpeq_epi8_mask(block, feeds);
    lone |= (crs << 1 | previousReturn) & ~lfs & inText;
    previousReturn = crs >> 63;
    const size_t first = group + static_cast<size_t>(std::countr_zero(crs));
    tooLong |= (crs != 0) & (first - start > limit);
    start = crs != 0 ? group + 64 - static_cast<size_t>(std::countl_zero(crs)) + 1 : start;  // after the last LF
    count += static_cast<int64_t>(_mm_popcnt_u64(crs));
  }
  // A CR at the end of the text is lone too: its LF is not here.
  lone |= size > 0 && bytes[size - 1] == kCR;
  if (lone != 0 || tooLong != 0) return WholeLinesBy64(text, longest, lines);
  *lines = count;
  return start;
}
#endif

}  // namespace

WholeLinesFinder WholeLinesFinderFor(platform::Path path) {
#if defined(XLT_BYTE_SHUFFLES)
  if (path == platform::Path::kByShuffles) return WholeLinesByMasks;
#endif
  return path == platform::Path::kPlain ? WholeLinesPlainly : WholeLinesBy64;
}

}  // namespace trline
