/*
 * Searches input for the first place where the leading codes of a from-string stand, with a finder
 * for each vector size and each width of 1 to 3. CandidateFinderFor hands out the fitting one as a
 * pointer. The finders all take whole chunks of 64 positions and leave *p at the same place, so
 * the path changes the speed and not the result.
 */
#include "trpipe/candidate_scan.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/byte_vectors.h"
#include "trpipe/byte_vectors.h"

namespace trpipe {
namespace {

using platform::Path;

constexpr ptrdiff_t kChunk = 64;

template <int kWidth>
bool FindPlainly(const char** p, const char* const end, const CandidateCodes& codes) {
  const char* at = *p;
  // The last start of a chunk, at + 63, reads kWidth - 1 bytes further, so a width of 3 needs 66
  // bytes left.
  for (; end - at >= kChunk + kWidth - 1; at += kChunk) {
    for (const char* start = at; start < at + kChunk; ++start) {
      bool hit = start[0] == codes.first;
      if constexpr (kWidth == 2) hit = hit && start[1] == codes.second;
      if constexpr (kWidth == 3) hit = hit && start[2] == codes.third;
      if (hit) {
        *p = start;
        return true;
      }
    }
  }
  *p = at;
  // *p now stands at the first position not looked at; a candidate in the short rest is not
  // reported.
  return false;
}

template <int kWidth>
bool FindBy16(const char** p, const char* const end, const CandidateCodes& codes) {
  const Bytes16 vectors[3] = {EveryByte(codes.first), EveryByte(codes.second),
                              EveryByte(codes.third)};
  const char* at = *p;
  for (; end - at >= kChunk + kWidth - 1; at += kChunk) {
    // Bit n stands for at + n, so the lowest set bit is the first candidate: hits of 0x28 gives at
    // + 3.
    if (const uint64_t hits = StartsIn64<kWidth>(at, vectors); hits != 0) {
      *p = at + std::countr_zero(hits);
      return true;
    }
  }
  *p = at;
  return false;
}

#if defined(XLT_AVX2)

XLT_AVX2 __attribute__((always_inline)) inline __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The candidates among 32 positions, as a mask of 0x00 and 0xFF bytes.
template <int kWidth>
XLT_AVX2 __attribute__((always_inline)) inline __m256i StartsIn32(const char* at, __m256i first, __m256i second, __m256i third) {
  __m256i hit = _mm256_cmpeq_epi8(Load32(at), first);
  if constexpr (kWidth == 2) hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(Load32(at + 1), second));
  if constexpr (kWidth == 3) hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(Load32(at + 2), third));
  return hit;
}

template <int kWidth>
XLT_AVX2 bool FindBy32(const char** p, const char* const end, const CandidateCodes& codes) {
  const __m256i first = _mm256_set1_epi8(codes.first);
  const __m256i second = _mm256_set1_epi8(codes.second);
  const __m256i third = _mm256_set1_epi8(codes.third);
  const char* at = *p;
  // Two chunks a step while there are, so that more loads are in flight.
  for (; end - at >= 2 * kChunk + kWidth - 1; at += 2 * kChunk) {
    const __m256i h0 = StartsIn32<kWidth>(at, first, second, third);
    const __m256i h1 = StartsIn32<kWidth>(at + 32, first, second, third);
    const __m256i h2 = StartsIn32<kWidth>(at + 64, first, second, third);
    const __m256i h3 = StartsIn32<kWidth>(at + 96, first, second, third);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h2, h3));
    // Leaving before at advances makes the next loop start on these same 128 positions. That loop
    // also takes a single chunk left over at the end.
    if (!_mm256_testz_si256(any, any)) break;  // the chunk by chunk loop finds it
  }
  for (; end - at >= kChunk + kWidth - 1; at += kChunk) {
    // The mask comes as a signed int; without the cast to 32 bits, a hit at position 31 would also
    // set the upper half, which belongs to positions 32 to 63.
    const uint64_t low = static_cast<uint32_t>(
        _mm256_movemask_epi8(StartsIn32<kWidth>(at, first, second, third)));
    const uint64_t high = static_cast<uint32_t>(
        _mm256_movemask_epi8(StartsIn32<kWidth>(at + 32, first, second, third)));
    if (const uint64_t hits = low | high << 32; hits != 0) {
      *p = at + std::countr_zero(hits);
      return true;
    }
  }
  *p = at;
  return false;
}

#endif

template <int kWidth>
CandidateFinder FinderOfWidth(Path path) {
#if defined(XLT_AVX2)
  // The comparison relies on the order of Path's values. Without XLT_AVX2 the wider paths get the
  // sixteen-byte finder.
  if (path >= Path::kBy32) return FindBy32<kWidth>;
#endif
  return path == Path::kPlain ? FindPlainly<kWidth> : FindBy16<kWidth>;
}

}  // namespace

CandidateFinder CandidateFinderFor(Path path, int width) {
  switch (width) {
    case 1:
      return FinderOfWidth<1>(path);
    case 2:
      return FinderOfWidth<2>(path);
    // Any width other than 1 or 2 gets the finder that compares the first and third codes.
    default:
      return FinderOfWidth<3>(path);
  }
}

}  // namespace trpipe
