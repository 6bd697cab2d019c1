// Sixteen bytes handled at once, in the vector types of the compilers: they become the
// vector instructions of the processor where it has them and plain code where it has not.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/vector_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(XLT_AVX2) || defined(XLT_BYTE_SHUFFLES)
#include <immintrin.h>
#endif

namespace platform {

/// Sixteen bytes, compared element by element into masks of 0x00 and 0xFF bytes.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

/// Sixteen copies of one byte.
inline Bytes16 EveryByte(unsigned char c) {
  Bytes16 all;
  for (int i = 0; i < 16; ++i) all[i] = c;
  return all;
}

/// Sixteen bytes from anywhere in memory.
inline Bytes16 Load16(const void* bytes) {
  Bytes16 block;
  std::memcpy(&block, bytes, 16);
  return block;
}

/// Sixteen bytes to anywhere in memory.
inline void Store16(void* bytes, Bytes16 block) { std::memcpy(bytes, &block, 16); }

/// The high bit of each byte, one bit per byte in memory order (of a mask: which bytes
/// are set): SSE2's movemask where there is one, else the bits gathered by multiplying.
inline unsigned HighBits(Bytes16 block) {
#if defined(__SSE2__)
  __m128i m;
  std::memcpy(&m, &block, 16);
  return static_cast<unsigned>(_mm_movemask_epi8(m));
#else
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  uint64_t halves[2];
  std::memcpy(halves, &block, 16);
  auto gather = [](uint64_t half) {
    if constexpr (std::endian::native == std::endian::big) half = __builtin_bswap64(half);
    return static_cast<unsigned>(((half & kHighBits) * 0x0002040810204081ull) >> 56);
  };
  return gather(halves[0]) | gather(halves[1]) << 8;
#endif
}

/// The number of bits set: the processor's count where it has one, else counted in the
/// register (a call to a library function would cost more than the count).
inline int CountOnes(uint64_t x) {
#if defined(__POPCNT__)
  return std::popcount(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
}

/// The high bits of 64 bytes, one bit per byte in memory order.
inline uint64_t HighBits64(const void* bytes) {
  const char* p = static_cast<const char*>(bytes);
  return uint64_t{HighBits(Load16(p))} | uint64_t{HighBits(Load16(p + 16))} << 16 |
         uint64_t{HighBits(Load16(p + 32))} << 32 | uint64_t{HighBits(Load16(p + 48))} << 48;
}

/// Which of 64 bytes are c, one bit per byte in memory order.
inline uint64_t EqualBits64(const void* bytes, unsigned char c) {
  const char* p = static_cast<const char*>(bytes);
  const Bytes16 all = EveryByte(c);
  return uint64_t{HighBits(Load16(p) == all)} | uint64_t{HighBits(Load16(p + 16) == all)} << 16 |
         uint64_t{HighBits(Load16(p + 32) == all)} << 32 | uint64_t{HighBits(Load16(p + 48) == all)} << 48;
}

/// Moves 64 bytes, all of them read before any is written, so that the two places may
/// overlap.
inline void Move64(void* to, const void* from) {
  const char* p = static_cast<const char*>(from);
  char* q = static_cast<char*>(to);
  const Bytes16 a = Load16(p), b = Load16(p + 16), c = Load16(p + 32), d = Load16(p + 48);
  Store16(q, a);
  Store16(q + 16, b);
  Store16(q + 32, c);
  Store16(q + 48, d);
}

}  // namespace platform
