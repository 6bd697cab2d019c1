// Where a match of a short from-string can start in 64 bytes, sixteen at a time in the
// byte vectors of platform/byte_vectors.h.
#pragma once

#include <cstdint>

#include "platform/byte_vectors.h"

namespace trpipe {

using platform::Bytes16;
using platform::EveryByte;

/// Where a match can start among the 64 positions from p, one bit each: where the first
/// byte is codes[0] and, for kWidth 2, the second is codes[1], for kWidth 3 the third is
/// codes[2]. The bytes up to p + 64 + kWidth - 1 are read.
template <int kWidth>
inline uint64_t StartsIn64(const char* p, const Bytes16 (&codes)[3]) {
  using platform::HighBits;
  using platform::Load16;
  // Written out block by block, so that the masks stay in registers; the four are tested
  // together first, since most hold no candidate.
  auto block = [&codes](const char* at) {
    Bytes16 hit = Load16(at) == codes[0];
    if constexpr (kWidth == 2) hit &= Load16(at + 1) == codes[1];
    if constexpr (kWidth == 3) hit &= Load16(at + 2) == codes[2];
    return hit;
  };
  const Bytes16 h0 = block(p), h1 = block(p + 16), h2 = block(p + 32), h3 = block(p + 48);
  if (HighBits(h0 | h1 | h2 | h3) == 0) return 0;
  return uint64_t{HighBits(h0)} | uint64_t{HighBits(h1)} << 16 |
         uint64_t{HighBits(h2)} << 32 | uint64_t{HighBits(h3)} << 48;
}

}  // namespace trpipe
