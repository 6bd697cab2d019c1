#include "trline/byte_map.h"

#include <algorithm>
#include <bit>

#include "platform/byte_vectors.h"
#include "trline/occurrences.h"

namespace trline {
namespace {

using platform::HighBits;
using platform::Load16;

// Each byte is stored in any case and kept by counting it, which costs no branch.
size_t ApplyToTextPlainly(const ByteMap& map, const char* text, size_t size, char* out) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  size_t written = 0;
  for (size_t read = 0; read < size; ++read) {
    const unsigned char c = in[read];
    out[written] = static_cast<char>(map.to()[c]);
    written += map.keep()[c];
  }
  return written;
}

int ApplyPlainly(const ByteMap& map, const char* line, int size, char* out) {
  return static_cast<int>(ApplyToTextPlainly(map, line, static_cast<size_t>(size), out));
}

// Text is mostly ASCII, which a code page map leaves alone: the bytes from 128 up are
// found sixteen at a time, and the runs between them copied in 32-byte moves (what a
// move puts past its run, the next one overwrites). The moves read and write up to 32
// bytes past the line, within the room of the WorkLines.
int ApplyBy16(const ByteMap& map, const char* line, int size, char* out) {
  if (!map.asciiUnchanged()) return ApplyPlainly(map, line, size, out);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(line);
  uint64_t high[4] = {};
  for (int block = 0; block < size; block += 16) {
    high[block >> 6] |= uint64_t{HighBits(Load16(in + block))} << (block & 63);
  }
  if (size < 256) high[size >> 6] &= (uint64_t{1} << (size & 63)) - 1;  // the line ends
  for (int word = (size >> 6) + 1; word < 4; ++word) high[word] = 0;
  int done = 0, written = 0;
  for (int word = 0; word < 4; ++word) {
    for (uint64_t bits = high[word]; bits != 0; bits &= bits - 1) {
      const int at = word * 64 + std::countr_zero(bits);
      CopyWithRoom(out + written, line + done, at - done);
      written += at - done;
      out[written] = static_cast<char>(map.to()[in[at]]);
      written += map.keep()[in[at]];
      done = at + 1;
    }
  }
  CopyWithRoom(out + written, line + done, size - done);
  return written + size - done;
}

// A run of text of any length, 64 bytes at a time: a group without a byte from 128 up is
// one move; in another, each such byte is put over the move and the rest of the group
// moved again behind it, which costs no branch on the lengths of the runs between them.
size_t ApplyToTextBy64(const ByteMap& map, const char* text, size_t size, char* out) {
  if (!map.asciiUnchanged()) return ApplyToTextPlainly(map, text, size, out);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  const uint8_t* to = map.to().data();
  const uint8_t* keep = map.keep().data();
  char* o = out;
  for (size_t i = 0; i < size; i += 64) {
    const unsigned char* group = in + i;
    const size_t end = std::min(size, i + 64);
    uint64_t high = platform::HighBits64(group);
    if (size - i < 64) high &= (uint64_t{1} << (size - i)) - 1;
    platform::Move64(o, group);
    const unsigned char* done = group;  // the first byte not yet in its place
    for (; high != 0; high &= high - 1) {
      const unsigned char* at = group + std::countr_zero(high);
      o += at - done;  // the run before it was moved already
      *o = static_cast<char>(to[*at]);
      o += keep[*at];
      done = at + 1;
      platform::Move64(o, done);
    }
    o += in + end - done;
  }
  return static_cast<size_t>(o - out);
}

#if defined(XLT_BYTE_SHUFFLES)
// 64 bytes at a time with no branch on the text: each byte is looked up in the map by
// permutes of its 256 entries (two of 128, chosen by the high bit), and the kept bytes
// are compressed together. The end of the text is read and written by masks.
template <bool kDeletes>
XLT_BYTE_SHUFFLES size_t ApplyToTextByShuffles(const ByteMap& map, const char* text, size_t size, char* out) {
  const uint8_t* to = map.to().data();
  const uint8_t* keep = map.keep().data();
  const __m512i to0 = _mm512_loadu_si512(to), to1 = _mm512_loadu_si512(to + 64);
  const __m512i to2 = _mm512_loadu_si512(to + 128), to3 = _mm512_loadu_si512(to + 192);
  const __m512i keep0 = _mm512_loadu_si512(keep), keep1 = _mm512_loadu_si512(keep + 64);
  const __m512i keep2 = _mm512_loadu_si512(keep + 128), keep3 = _mm512_loadu_si512(keep + 192);
  char* o = out;
  for (size_t i = 0; i < size; i += 64) {
    const __mmask64 inText = size - i >= 64 ? ~__mmask64{0} : (__mmask64{1} << (size - i)) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(inText, text + i);
    const __mmask64 high = _mm512_movepi8_mask(bytes);
    const __m512i mapped = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(to0, bytes, to1),
                                                  _mm512_permutex2var_epi8(to2, bytes, to3));
    if constexpr (kDeletes) {
      const __m512i kept = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(keep0, bytes, keep1),
                                                  _mm512_permutex2var_epi8(keep2, bytes, keep3));
      const __mmask64 stays = _mm512_test_epi8_mask(kept, kept) & inText;
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(stays, mapped));
      o += _mm_popcnt_u64(stays);
    } else {
      _mm512_storeu_si512(o, mapped);
      o += _mm_popcnt_u64(inText);
    }
  }
  return static_cast<size_t>(o - out);
}

size_t ApplyToTextByShuffles(const ByteMap& map, const char* text, size_t size, char* out) {
  return map.deletes() ? ApplyToTextByShuffles<true>(map, text, size, out)
                       : ApplyToTextByShuffles<false>(map, text, size, out);
}
#endif

}  // namespace

ByteMap::ByteMap() {
  for (int c = 0; c < 256; ++c) to_[c] = static_cast<uint8_t>(c);
  keep_.fill(1);
}

void ByteMap::Add(unsigned char from, std::string_view to) {
  // A byte deleted earlier stays deleted.
  for (int c = 0; c < 256; ++c) {
    if (!keep_[c] || to_[c] != from) continue;
    if (to.empty()) {
      keep_[c] = 0;
      deletes_ = true;
    } else {
      to_[c] = static_cast<uint8_t>(to[0]);
    }
  }
  asciiUnchanged_ = true;
  for (int c = 0; c < 128; ++c) {
    if (!keep_[c] || to_[c] != c) asciiUnchanged_ = false;
  }
}

ByteMap::Applier ByteMap::ApplierFor(platform::Path path) {
  return path == platform::Path::kPlain ? ApplyPlainly : ApplyBy16;
}

ByteMap::TextApplier ByteMap::TextApplierFor(platform::Path path) {
#if defined(XLT_BYTE_SHUFFLES)
  if (path == platform::Path::kByShuffles) return ApplyToTextByShuffles;
#endif
  return path == platform::Path::kPlain ? ApplyToTextPlainly : ApplyToTextBy64;
}

}  // namespace trline
