#include "trbyte/block_translator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/byte_vectors.h"

namespace trbyte {
namespace {

using platform::Bytes16;
using platform::EveryByte;
using platform::HighBits;
using platform::Load16;
using platform::Move64;
using platform::Store16;

// Of 64 bytes, more than this many changing are taken unit by unit.
constexpr int kManyChanging = 20;

}  // namespace

BlockTranslator::BlockTranslator(const std::array<table::TranslationString, 256>& output)
    : units_(std::make_unique<Unit[]>(256)) {
  static_assert(table::kMaxStringLength <= 32);
  for (int c = 0; c < 256; ++c) {
    const table::TranslationString& string = output[c];
    Unit& unit = units_[c];
    std::memset(unit.bytes, 0, sizeof unit.bytes);
    std::memcpy(unit.bytes, string.data(), static_cast<size_t>(string.size()));
    sizes_[c] = static_cast<uint8_t>(string.size());
    std::memcpy(&short_[c], unit.bytes, 4);
    for (int k = 0; k < 4; ++k) planes_[k][c] = static_cast<uint8_t>(unit.bytes[k]);
    to_[c] = static_cast<uint8_t>(string.size() == 1 ? string.byte(0) : 0);
    if (string.size() != 1) oneToOne_ = false;
    longest_ = std::max(longest_, string.size());
    const bool changes = string.size() != 1 || string.byte(0) != c;
    if (!changes) continue;
    if (c >= 128) {
      highChange_ = true;
    } else if (compared_ < kMaxCompared) {
      comparedValues_[compared_++] = static_cast<uint8_t>(c);
    } else {
      everyByte_ = true;
    }
  }
}

size_t BlockTranslator::Translate(platform::Path path, std::string_view block, char* out) const {
  switch (path) {
    case platform::Path::kPlain:
      return TranslatePlainly(block, out);
    case platform::Path::kBy16:
    case platform::Path::kBy32:
      return TranslateBy16(block, out);
    case platform::Path::kByShuffles:
      return TranslateByShuffles(block, out);
  }
  return 0;
}

size_t BlockTranslator::TranslatePlainly(std::string_view block, char* out) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t size = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    std::memcpy(out + size, units_[in[i]].bytes, sizes_[in[i]]);
    size += sizes_[in[i]];
  }
  return size;
}

// The positions among sixteen bytes whose byte may change, one bit each; kCompared
// tells whether values below 128 are compared as well.
template <bool kCompared>
inline unsigned BlockTranslator::Changing(const unsigned char* sixteen) const {
  const Bytes16 block = Load16(sixteen);
  unsigned changing = highChange_ ? HighBits(block) : 0;
  if constexpr (kCompared) {
    for (size_t k = 0; k < compared_; ++k) changing |= HighBits(block == EveryByte(comparedValues_[k]));
  }
  return changing;
}

size_t BlockTranslator::OneToOne(std::string_view block, char* out) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  const size_t n = block.size();
  size_t i = 0;
  if (!everyByte_ && !highChange_) {
    // A few values change: each is compared with the source bytes, never with bytes
    // already changed, so the result is the map's whatever the order.
    Bytes16 from[kMaxCompared], to[kMaxCompared];
    for (size_t k = 0; k < compared_; ++k) {
      from[k] = EveryByte(comparedValues_[k]);
      to[k] = EveryByte(to_[comparedValues_[k]]);
    }
    for (; i + 16 <= n; i += 16) {
      const Bytes16 source = Load16(in + i);
      Bytes16 result = source;
      for (size_t k = 0; k < compared_; ++k) {
        const Bytes16 hit = source == from[k];
        result = (result & ~hit) | (to[k] & hit);
      }
      Store16(out + i, result);
    }
  } else if (!everyByte_) {
    // The block is copied, then its bytes that change are put right.
    for (; i + 16 <= n; i += 16) {
      Store16(out + i, Load16(in + i));
      for (unsigned changing = Changing<true>(in + i); changing != 0; changing &= changing - 1) {
        const size_t at = i + static_cast<size_t>(std::countr_zero(changing));
        out[at] = static_cast<char>(to_[in[at]]);
      }
    }
  }
  for (; i < n; ++i) out[i] = static_cast<char>(to_[in[i]]);
  return n;
}

// The positions among 64 bytes whose byte may change, one bit each.
template <bool kCompared>
inline uint64_t BlockTranslator::Changing64(const unsigned char* in) const {
  return uint64_t{Changing<kCompared>(in)} | uint64_t{Changing<kCompared>(in + 16)} << 16 |
         uint64_t{Changing<kCompared>(in + 32)} << 32 | uint64_t{Changing<kCompared>(in + 48)} << 48;
}

// 64 bytes at a time. A group without a byte that changes is one 64-byte move. In
// another, the group is moved from the first byte not yet written, and at each byte
// that changes its unit goes over the move and the rest of the group is moved again
// behind the unit: a fixed amount of work per changing byte, with no branch on the
// lengths of the runs between them, which text makes unpredictable. A group of many
// changing bytes (box drawing) is taken unit by unit. A move reads up to 64 bytes past
// the group, so groups are taken while 128 bytes are left.
template <bool kCompared, bool kShortUnits>
size_t BlockTranslator::ToStringsBy64(const unsigned char* in, size_t n, char* out, size_t* taken) const {
  char* o = out;
  const Unit* const units = units_.get();
  const uint8_t* const sizes = sizes_.data();
  auto putUnit = [&](char* to, unsigned char c) {
    if constexpr (kShortUnits) {
      std::memcpy(to, &short_[c], 4);
    } else {
      std::memcpy(to, units[c].bytes, 32);
    }
    return to + sizes[c];
  };
  size_t i = 0;
  for (; i + 128 <= n; i += 64) {
    const unsigned char* group = in + i;
    uint64_t changing = Changing64<kCompared>(group);
    Move64(o, group);
    if (changing == 0) {
      o += 64;
      continue;
    }
    if (platform::CountOnes(changing) > kManyChanging) {
      for (int k = 0; k < 64; ++k) o = putUnit(o, group[k]);
      continue;
    }
    const unsigned char* done = group;  // the first byte not yet in its place
    for (; changing != 0; changing &= changing - 1) {
      const unsigned char* at = group + std::countr_zero(changing);
      o += at - done;  // the run before it was moved already
      o = putUnit(o, *at);
      done = at + 1;
      Move64(o, done);
    }
    o += group + 64 - done;
  }
  *taken = i;
  return static_cast<size_t>(o - out);
}

size_t BlockTranslator::ToStrings(std::string_view block, char* out) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  const size_t n = block.size();
  char* o = out;
  size_t i = 0;
  if (!everyByte_) {
    if (ShortUnits()) {
      o += compared_ == 0 ? ToStringsBy64<false, true>(in, n, o, &i) : ToStringsBy64<true, true>(in, n, o, &i);
    } else {
      o += compared_ == 0 ? ToStringsBy64<false, false>(in, n, o, &i) : ToStringsBy64<true, false>(in, n, o, &i);
    }
  }
  for (; i < n; ++i) {
    std::memcpy(o, units_[in[i]].bytes, 32);
    o += sizes_[in[i]];
  }
  return static_cast<size_t>(o - out);
}

size_t BlockTranslator::TranslateBy16(std::string_view block, char* out) const {
  return oneToOne_ ? OneToOne(block, out) : ToStrings(block, out);
}

#if defined(XLT_BYTE_SHUFFLES)
namespace {

// Where each of 64 places takes its byte when every source byte has kPlaces places (two,
// three or four, as many as the longest output): kSources source bytes fill the 64
// places, and kPlaces such vectors a group of kGroup source bytes (64, 63 or 64). Vector
// q of a group holds the outputs of the group's source bytes from kSources * q on, in
// order, kPlaces places each: place k is byte k of the output, used where k is below its
// size.
template <int kPlaces>
struct Interleaving {
  static constexpr int kSources = 64 / kPlaces;
  static constexpr int kGroup = kPlaces * kSources;
  // Places 0 and 1, from planes 0 and 1 (bit 6): a two-plane permute's index.
  alignas(64) uint8_t pair[kPlaces][64];
  // Places 2 and 3, from planes 2 and 3 (bit 6; of three places, from plane 2 alone).
  alignas(64) uint8_t rest[kPlaces][64];
  // The source of each place, to look its size up.
  alignas(64) uint8_t sizeAt[kPlaces][64];
  // The place of each byte among its source's; kPlaces (never used) for a place left
  // over (the 64th of three).
  alignas(64) uint8_t places[64];
  uint64_t restPlaces = 0;  // places 2 and 3
};

template <int kPlaces>
constexpr Interleaving<kPlaces> MakeInterleaving() {
  using At = Interleaving<kPlaces>;
  At at{};
  for (int q = 0; q < kPlaces; ++q) {
    for (int s = 0; s < 64; ++s) {
      const int k = s % kPlaces;
      const auto source = static_cast<uint8_t>(At::kSources * q + std::min(s / kPlaces, At::kSources - 1));
      at.pair[q][s] = static_cast<uint8_t>(k == 1 ? source | 64 : source);
      at.rest[q][s] = static_cast<uint8_t>(k == 3 ? source | 64 : source);
      at.sizeAt[q][s] = source;
    }
  }
  for (int s = 0; s < 64; ++s) {
    const bool leftOver = s >= At::kGroup;
    at.places[s] = static_cast<uint8_t>(leftOver ? kPlaces : s % kPlaces);
    if (!leftOver && s % kPlaces >= 2) at.restPlaces |= uint64_t{1} << s;
  }
  return at;
}

template <int kPlaces>
constexpr Interleaving<kPlaces> kInterleaving = MakeInterleaving<kPlaces>();

XLT_BYTE_SHUFFLES inline __m512i LookUp(const __m512i* quarters, __m512i bytes, __mmask64 high) {
  return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(quarters[0], bytes, quarters[1]),
                                _mm512_permutex2var_epi8(quarters[2], bytes, quarters[3]));
}

// The 64 bytes of the n at `in` from `at` on, none read at or past the end (those are 0,
// and no pointer is made past it).
XLT_BYTE_SHUFFLES inline __m512i LoadBefore(const unsigned char* in, size_t n, size_t at) {
  if (at >= n) return _mm512_setzero_si512();
  const size_t left = n - at;
  return _mm512_maskz_loadu_epi8(left >= 64 ? ~__mmask64{0} : _bzhi_u64(~uint64_t{0}, left), in + at);
}

}  // namespace

// Outputs of up to kPlaces bytes, a group of source bytes at a time with no branch on the
// text (but, where `kSparse`, whether the group holds more than one byte that changes):
// byte k of each byte's output is looked up by permutes (two of 128 entries, chosen by
// the high bit) into plane k; the planes are interleaved into vectors of 64 places,
// kPlaces a source byte, of which the first `size` of each are compressed together.
// `kOnlyHigh`: only the bytes from 128 up change, so only their entries are looked up.
// The source is loaded two groups ahead, and the constants are held in registers: the
// place of each store is known only late, and a load behind such stores waits for them.
template <int kPlaces, bool kOnlyHigh, bool kSparse>
XLT_BYTE_SHUFFLES size_t BlockTranslator::ShortStringsByShuffles(const unsigned char* in, size_t n, char* out,
                                                                 size_t* taken) const {
  static_assert(kOnlyHigh || !kSparse);
  using At = Interleaving<kPlaces>;
  const At& at = kInterleaving<kPlaces>;
  constexpr size_t kGroup = At::kGroup;
  constexpr int kFirstQuarter = kOnlyHigh ? 2 : 0;
  __m512i planes[kPlaces][4], sizes[4];  // each table in four quarters of 64 entries
  for (int quarter = kFirstQuarter; quarter < 4; ++quarter) {
    for (int k = 0; k < kPlaces; ++k) planes[k][quarter] = _mm512_loadu_si512(planes_[k].data() + 64 * quarter);
    sizes[quarter] = _mm512_loadu_si512(sizes_.data() + 64 * quarter);
  }
  __m512i pair[kPlaces], rest[kPlaces], sizeAt[kPlaces];
  for (int q = 0; q < kPlaces; ++q) {
    pair[q] = _mm512_load_si512(at.pair[q]);
    rest[q] = _mm512_load_si512(at.rest[q]);
    sizeAt[q] = _mm512_load_si512(at.sizeAt[q]);
  }
  const __m512i place = _mm512_load_si512(at.places);
  const __mmask64 inGroup = ~__mmask64{0} >> (64 - kGroup);
  char* o = out;
  // The vector of places q of a group: its units interleaved, compressed to their sizes.
  auto put = [&](int q, const __m512i* p, __m512i size) __attribute__((always_inline)) XLT_BYTE_SHUFFLES {
    __m512i units = _mm512_permutex2var_epi8(p[0], pair[q], p[1]);
    if constexpr (kPlaces == 3) {
      units = _mm512_mask_permutexvar_epi8(units, at.restPlaces, rest[q], p[2]);
    } else if constexpr (kPlaces == 4) {
      units = _mm512_mask_blend_epi8(at.restPlaces, units, _mm512_permutex2var_epi8(p[2], rest[q], p[3]));
    }
    // (the masked form: g++ 12 takes the plain one for a read of an unset value)
    const __m512i sizeHere = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, sizeAt[q], size);
    const __mmask64 used = _mm512_cmpgt_epu8_mask(sizeHere, place);
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(used, units));
    o += _mm_popcnt_u64(used);
  };
  size_t i = 0;
  __m512i next = LoadBefore(in, n, 0), afterNext = LoadBefore(in, n, kGroup);
  for (; i + 64 <= n; i += kGroup) {
    const __m512i bytes = next;
    next = afterNext;
    afterNext = LoadBefore(in, n, i + 2 * kGroup);
    const __mmask64 high = _mm512_movepi8_mask(bytes) & inGroup;
    if (kSparse && (high & (high - 1)) == 0) {
      // None or one byte from 128 up, as most groups of a text with few: the group as it
      // stands, and after its one byte that changes, that byte's output and the rest again.
      // A group with none is taken the same way at its last byte, which stays itself: no
      // branch between the two, which such a text makes unpredictable.
      _mm512_storeu_si512(o, bytes);
      const unsigned changing = static_cast<unsigned>(std::countr_zero(high | uint64_t{1} << (kGroup - 1)));
      const unsigned char c = in[i + changing];
      std::memcpy(o + changing, &short_[c], 4);
      const __mmask64 after = (inGroup >> changing) >> 1;  // none after the last byte
      _mm512_storeu_si512(o + changing + sizes_[c], _mm512_maskz_loadu_epi8(after, in + i + changing + 1));
      o += kGroup - 1 + sizes_[c];
      continue;
    }
    __m512i p[kPlaces], size;
    if constexpr (kOnlyHigh) {
      // The bytes below 128 stay themselves: the low seven bits index the entries from
      // 128 up, and the other planes of those bytes go unused.
      p[0] = _mm512_mask_blend_epi8(high, bytes, _mm512_permutex2var_epi8(planes[0][2], bytes, planes[0][3]));
      for (int k = 1; k < kPlaces; ++k) p[k] = _mm512_permutex2var_epi8(planes[k][2], bytes, planes[k][3]);
      size = _mm512_mask_blend_epi8(high, _mm512_set1_epi8(1), _mm512_permutex2var_epi8(sizes[2], bytes, sizes[3]));
    } else {
      for (int k = 0; k < kPlaces; ++k) p[k] = LookUp(planes[k], bytes, high);
      size = LookUp(sizes, bytes, high);
    }
    [&]<size_t... q>(std::index_sequence<q...>) __attribute__((always_inline)) XLT_BYTE_SHUFFLES {
      (put(q, p, size), ...);
    }(std::make_index_sequence<kPlaces>());
  }
  *taken = i;
  return static_cast<size_t>(o - out);
}

template <int kPlaces>
XLT_BYTE_SHUFFLES size_t BlockTranslator::ShortStrings(const unsigned char* in, size_t n, char* out,
                                                       size_t* taken) const {
  if (!highChange_ || compared_ != 0) return ShortStringsByShuffles<kPlaces, false, false>(in, n, out, taken);
  // Where fewer than one byte in 64 changes, a group with one of them is worth a branch
  // of its own; where more do, the branch costs more than it saves. Every fourth group
  // is looked at.
  size_t high = 0;
  for (size_t i = 0; i + 64 <= n; i += 256) high += _mm_popcnt_u64(_mm512_movepi8_mask(_mm512_loadu_si512(in + i)));
  return high * 256 < n ? ShortStringsByShuffles<kPlaces, true, true>(in, n, out, taken)
                        : ShortStringsByShuffles<kPlaces, true, false>(in, n, out, taken);
}

size_t BlockTranslator::TranslateByShuffles(std::string_view block, char* out) const {
  if (oneToOne_ || !ShortUnits()) return TranslateBy16(block, out);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  const size_t n = block.size();
  size_t i = 0;
  const size_t size = longest_ <= 2   ? ShortStrings<2>(in, n, out, &i)
                      : longest_ == 3 ? ShortStrings<3>(in, n, out, &i)
                                      : ShortStrings<4>(in, n, out, &i);
  char* o = out + size;
  for (; i < n; ++i) {
    std::memcpy(o, &short_[in[i]], 4);
    o += sizes_[in[i]];
  }
  return static_cast<size_t>(o - out);
}
#else
size_t BlockTranslator::TranslateByShuffles(std::string_view block, char* out) const {
  return TranslateBy16(block, out);
}
#endif

}  // namespace trbyte
