#include "filter/text_check.h"

#include <bit>

#include "platform/byte_vectors.h"

namespace filter {
namespace {

using platform::Bytes16;

// The control codes that a text may hold: a mask of them in a block, or a truth.
template <typename Byte>
constexpr auto Allowed(Byte c) {
  return (c == 7) | (c == 9) | (c == 10) | (c == 12) | (c == 13) | (c == 27);
}

}  // namespace

// The groups of the chunk that a path takes at once, then its last bytes one by one: on
// the plain path, every byte.
bool TextCheck::Take(std::string_view chunk) {
  const char* bytes = chunk.data();
  size_t i = 0;
  if (path_ == platform::Path::kByShuffles) {
    i = TakeByMasks(bytes, chunk.size());
  } else if (path_ != platform::Path::kPlain) {
    i = TakeBy64(bytes, chunk.size());
  }
  for (; i < chunk.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    clean_ = clean_ && !(c < 32 && !Allowed(c));
    Ends(i, c == '\n' && previousReturn_ ? 1 : 0);
    previousReturn_ = c == '\r';
  }
  offset_ += chunk.size();
  return clean_ && !tooLong_ && offset_ - lineStart_ <= kLongest;
}

// With no branch on the text but whether 64 bytes hold a control code other than CR and
// LF, which text holds few of.
size_t TextCheck::TakeBy64(const char* bytes, size_t size) {
  size_t i = 0;
  Bytes16 forbidden = {};
  for (; i + 64 <= size; i += 64) {
    uint64_t feeds = 0, returns = 0;
    Bytes16 controls = {};
    auto look = [&](int k) {
      const Bytes16 block = platform::Load16(bytes + i + 16 * k);
      const Bytes16 feed = block == platform::EveryByte('\n');
      const Bytes16 ret = block == platform::EveryByte('\r');
      controls |= (block < platform::EveryByte(32)) & ~feed & ~ret;
      feeds |= uint64_t{platform::HighBits(feed)} << (16 * k);
      returns |= uint64_t{platform::HighBits(ret)} << (16 * k);
    };
    look(0), look(1), look(2), look(3);
    if (platform::HighBits(controls) != 0) {
      for (int k = 0; k < 64; k += 16) {
        const Bytes16 block = platform::Load16(bytes + i + k);
        forbidden |= (block < platform::EveryByte(32)) & ~Allowed(block);
      }
    }
    Ends(i, feeds & (returns << 1 | previousReturn_));
    previousReturn_ = returns >> 63;
  }
  clean_ = clean_ && platform::HighBits(forbidden) == 0;
  return i;
}

#if defined(XLT_BYTE_SHUFFLES)
namespace {

// The codes below 32 that a text may not hold, marked 1 in a table of the 64 codes below
// 64, for a permute to look them up.
struct ForbiddenCodes {
  alignas(64) char codes[64] = {};
};
constexpr ForbiddenCodes MakeForbiddenCodes() {
  ForbiddenCodes table;
  for (int c = 0; c < 32; ++c) table.codes[c] = !Allowed(c);
  return table;
}
constexpr ForbiddenCodes kForbiddenCodes = MakeForbiddenCodes();

}  // namespace

// Every look at 64 bytes is a mask, the forbidden codes looked up by a permute of a
// table of the 64 codes below 64.
XLT_BYTE_SHUFFLES size_t TextCheck::TakeByMasks(const char* bytes, size_t size) {
  const __m512i forbiddenCodes = _mm512_load_si512(kForbiddenCodes.codes);
  const __m512i spaces = _mm512_set1_epi8(32), feeds = _mm512_set1_epi8('\n'), returns = _mm512_set1_epi8('\r');
  size_t i = 0;
  uint64_t forbidden = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i block = _mm512_loadu_si512(bytes + i);
    const __mmask64 controls = _mm512_cmplt_epu8_mask(block, spaces);
    const __m512i found = _mm512_maskz_permutexvar_epi8(controls, block, forbiddenCodes);
    forbidden |= _mm512_test_epi8_mask(found, found);
    const uint64_t lfs = _mm512_cmpeq_epi8_mask(block, feeds);
    const uint64_t crs = _mm512_cmpeq_epi8_mask(block, returns);
    Ends(i, lfs & (crs << 1 | previousReturn_));
    previousReturn_ = crs >> 63;
  }
  clean_ = clean_ && forbidden == 0;
  return i;
}
#else
size_t TextCheck::TakeByMasks(const char* bytes, size_t size) { return TakeBy64(bytes, size); }
#endif

void TextCheck::Ends(size_t at, uint64_t ends) {
  const uint64_t base = offset_ + at;
  const uint64_t first = base + static_cast<uint64_t>(std::countr_zero(ends)) + 1;
  const uint64_t last = base + 64 - static_cast<uint64_t>(std::countl_zero(ends));
  const bool any = ends != 0;
  tooLong_ = tooLong_ | (any & (first - lineStart_ > kLongest));
  lineStart_ = any ? last : lineStart_;
}

}  // namespace filter
