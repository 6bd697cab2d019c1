// Sixteen input bytes compared at once, in the vector types of the compilers, which turn
// them into the vector instructions of any processor.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trpipe {

/// Sixteen bytes, compared element by element into masks of 0x00 and 0xFF bytes.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

/// Sixteen copies of one byte.
inline Bytes16 EveryByte(char c) {
  Bytes16 all;
  for (int i = 0; i < 16; ++i) all[i] = static_cast<unsigned char>(c);
  return all;
}

/// Sixteen bytes from anywhere in memory.
inline Bytes16 Load16(const char* bytes) {
  Bytes16 block;
  std::memcpy(&block, bytes, 16);
  return block;
}

/// One bit per byte of a mask, in memory order: SSE2's movemask where there is one, else
/// the high bits gathered by a multiplication.
inline unsigned MaskBits(Bytes16 mask) {
#if defined(__SSE2__)
  __m128i m;
  std::memcpy(&m, &mask, 16);
  return static_cast<unsigned>(_mm_movemask_epi8(m));
#else
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  uint64_t halves[2];
  std::memcpy(halves, &mask, 16);
  auto gather = [](uint64_t half) {
    if constexpr (std::endian::native == std::endian::big) half = __builtin_bswap64(half);
    return static_cast<unsigned>(((half & kHighBits) * 0x0002040810204081ull) >> 56);
  };
  return gather(halves[0]) | gather(halves[1]) << 8;
#endif
}

/// Where a match can start among the 64 positions from p, one bit each: where the first
/// byte is codes[0] and, for kWidth 2, the second is codes[1], for kWidth 3 the third is
/// codes[2]. The bytes up to p + 64 + kWidth - 1 are read.
template <int kWidth>
inline uint64_t StartsIn64(const char* p, const Bytes16 (&codes)[3]) {
  // Written out block by block, so that the masks stay in registers; the four are tested
  // together first, since most hold no candidate.
  auto block = [&codes](const char* at) {
    Bytes16 hit = Load16(at) == codes[0];
    if constexpr (kWidth == 2) hit &= Load16(at + 1) == codes[1];
    if constexpr (kWidth == 3) hit &= Load16(at + 2) == codes[2];
    return hit;
  };
  const Bytes16 h0 = block(p), h1 = block(p + 16), h2 = block(p + 32), h3 = block(p + 48);
  if (MaskBits(h0 | h1 | h2 | h3) == 0) return 0;
  return uint64_t{MaskBits(h0)} | uint64_t{MaskBits(h1)} << 16 | uint64_t{MaskBits(h2)} << 32 |
         uint64_t{MaskBits(h3)} << 48;
}

}  // namespace trpipe
