/*
 * Scans input for the first position where a from-string could begin, testing 64 or 128 positions
 * a step. CandidateFinders lists a portable finder and, where the processor has AVX2, a wider one
 * behind it; FastestCandidateFinder takes the last of the list. Both finders leave *p at the hit
 * when they return true, and at the first position not yet tested when they return false, so the
 * short tail is left to the caller.
 */
#include "trpipe/candidate_scan.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "trpipe/byte_vectors.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRPIPE_HAS_AVX2_FINDER 1
#endif

namespace trpipe {
namespace {

constexpr ptrdiff_t kChunk = 64;

template <int kWidth>
bool FindPortably(const char** p, const char* const end, const CandidateCodes& codes) {
  const Bytes16 vectors[3] = {EveryByte(codes.first), EveryByte(codes.second),
                              EveryByte(codes.third)};
  const char* at = *p;
  // StartsIn64 reads kWidth - 1 bytes beyond its 64 positions: width 3 needs 66 bytes left, and
  // with 65 the loop stops.
  for (; end - at >= kChunk + kWidth - 1; at += kChunk) {
    if (const uint64_t hits = StartsIn64<kWidth>(at, vectors); hits != 0) {
      *p = at + std::countr_zero(hits);
      return true;
    }
  }
  *p = at;
  return false;
}

#if defined(TRPIPE_HAS_AVX2_FINDER)

// The target is set per function, so the rest of the file does not need AVX2; the helpers can be
// inlined into FindWithAvx2 because it has the same target.
#define TRPIPE_AVX2 __attribute__((target("avx2"), always_inline)) inline

TRPIPE_AVX2 __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The candidates among 32 positions, as a mask of 0x00 and 0xFF bytes.
template <int kWidth>
TRPIPE_AVX2 __m256i StartsIn32(const char* at, __m256i first, __m256i second, __m256i third) {
  __m256i hit = _mm256_cmpeq_epi8(Load32(at), first);
  if constexpr (kWidth == 2) hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(Load32(at + 1), second));
  if constexpr (kWidth == 3) hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(Load32(at + 2), third));
  return hit;
}

template <int kWidth>
__attribute__((target("avx2"))) bool FindWithAvx2(const char** p, const char* const end,
                                                  const CandidateCodes& codes) {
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
    // at has not moved, so the loop below tests these 128 positions again to learn which one hit.
    if (!_mm256_testz_si256(any, any)) break;  // the chunk by chunk loop finds it
  }
  for (; end - at >= kChunk + kWidth - 1; at += kChunk) {
    // The movemask is an int, negative when position 31 hits; without the cast to uint32_t its
    // sign would fill bits 32 to 63 and show hits that are not there.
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
std::vector<CandidateFinder> FindersOfWidth() {
  std::vector<CandidateFinder> finders = {FindPortably<kWidth>};
#if defined(TRPIPE_HAS_AVX2_FINDER)
  if (__builtin_cpu_supports("avx2")) finders.push_back(FindWithAvx2<kWidth>);
#endif
  return finders;
}

}  // namespace

std::vector<CandidateFinder> CandidateFinders(int width) {
  switch (width) {
    case 1:
      return FindersOfWidth<1>();
    case 2:
      return FindersOfWidth<2>();
    default:
      return FindersOfWidth<3>();
  }
}

CandidateFinder FastestCandidateFinder(int width) {
  // Chosen once, on the first call; later calls only index the array, so width must be 1 to 3.
  static const CandidateFinder fastest[3] = {
      CandidateFinders(1).back(), CandidateFinders(2).back(), CandidateFinders(3).back()};
  return fastest[width - 1];
}

}  // namespace trpipe
