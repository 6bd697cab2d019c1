#include "trbyte/block_translator.h"

#include <bit>
#include <cstring>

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
    if (string.size() > 4) shortUnits_ = false;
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
    if (shortUnits_) {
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

template <>
size_t BlockTranslator::Translate<Scan::kVector>(std::string_view block, char* out) const {
  return oneToOne_ ? OneToOne(block, out) : ToStrings(block, out);
}

#if defined(XLT_BYTE_SHUFFLES)
namespace {

// The entries of 64 bytes in a table of 256 (in four quarters): two permutes of 128,
// chosen by the high bit.
// For the sixteen source bytes from 16 * q: which plane byte goes to each of the 64
// places, four a source byte (a permute's index: the byte, and bit 6 for the second of
// two planes), and which byte's size.
struct Interleaving {
  alignas(64) uint8_t firstPair[4][64];
  alignas(64) uint8_t secondPair[4][64];
  alignas(64) uint8_t sizeAt[4][64];
  alignas(64) uint8_t places[64];  // 0 to 3, the place of each byte in its four
};

constexpr Interleaving MakeInterleaving() {
  Interleaving at{};
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < 16; ++i) {
      const auto source = static_cast<uint8_t>(16 * q + i);
      for (int k = 0; k < 4; ++k) {
        at.firstPair[q][4 * i + k] = static_cast<uint8_t>(k == 1 ? source | 64 : source);
        at.secondPair[q][4 * i + k] = static_cast<uint8_t>(k == 3 ? source | 64 : source);
        at.sizeAt[q][4 * i + k] = source;
        at.places[4 * i + k] = static_cast<uint8_t>(k);
      }
    }
  }
  return at;
}

constexpr Interleaving kInterleaving = MakeInterleaving();

XLT_BYTE_SHUFFLES inline __m512i LookUp(const __m512i* quarters, __m512i bytes, __mmask64 high) {
  return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(quarters[0], bytes, quarters[1]),
                                _mm512_permutex2var_epi8(quarters[2], bytes, quarters[3]));
}

}  // namespace

// Outputs of up to four bytes, 64 source bytes at a time with no branch on the text but
// whether they hold a byte that changes: byte k of each byte's output is looked up by
// permutes (two of 128 entries, chosen by the high bit) into plane k, and of each
// sixteen source bytes the four planes are interleaved into 64 bytes, four a byte, of
// which the first `size` of each are compressed together.
template <bool kSparse>
XLT_BYTE_SHUFFLES size_t BlockTranslator::ShortStringsByShuffles(const unsigned char* in, size_t n, char* out,
                                                                 size_t* taken) const {
  __m512i planes[4][4], sizes[4];  // each table in four quarters of 64 entries
  for (int k = 0; k < 4; ++k) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      planes[k][quarter] = _mm512_loadu_si512(planes_[k].data() + 64 * quarter);
    }
    sizes[k] = _mm512_loadu_si512(sizes_.data() + 64 * k);
  }
  const Interleaving& at = kInterleaving;
  const __m512i place = _mm512_load_si512(at.places);
  const __mmask64 secondHalves = 0xCCCCCCCCCCCCCCCCull;  // places 2 and 3 of each four
  const bool onlyHigh = highChange_ && compared_ == 0;
  char* o = out;
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i bytes = _mm512_loadu_si512(in + i);
    const __mmask64 high = _mm512_movepi8_mask(bytes);
    if (onlyHigh && !kSparse && high == 0) {
      _mm512_storeu_si512(o, bytes);
      o += 64;
      continue;
    }
    if (onlyHigh && kSparse && (high & (high - 1)) == 0) {
      // None or one byte from 128 up, as most groups of a text with few: the group as it
      // stands, and after its one byte that changes, that byte's output and the rest again.
      _mm512_storeu_si512(o, bytes);
      if (high == 0) {
        o += 64;
        continue;
      }
      const unsigned at = static_cast<unsigned>(std::countr_zero(high));
      const unsigned char c = in[i + at];
      std::memcpy(o + at, &short_[c], 4);
      const __mmask64 rest = (~__mmask64{0} >> at) >> 1;  // none after the last byte
      _mm512_storeu_si512(o + at + sizes_[c], _mm512_maskz_loadu_epi8(rest, in + i + at + 1));
      o += 63 + sizes_[c];
      continue;
    }
    __m512i p0, p1, p2, p3, size;
    if (onlyHigh) {
      // The bytes below 128 stay themselves: only the entries from 128 up are looked up
      // (the low seven bits index them), and the other planes of those bytes go unused.
      p0 = _mm512_mask_blend_epi8(high, bytes, _mm512_permutex2var_epi8(planes[0][2], bytes, planes[0][3]));
      p1 = _mm512_permutex2var_epi8(planes[1][2], bytes, planes[1][3]);
      p2 = _mm512_permutex2var_epi8(planes[2][2], bytes, planes[2][3]);
      p3 = _mm512_permutex2var_epi8(planes[3][2], bytes, planes[3][3]);
      size = _mm512_mask_blend_epi8(high, _mm512_set1_epi8(1), _mm512_permutex2var_epi8(sizes[2], bytes, sizes[3]));
    } else {
      p0 = LookUp(planes[0], bytes, high), p1 = LookUp(planes[1], bytes, high);
      p2 = LookUp(planes[2], bytes, high), p3 = LookUp(planes[3], bytes, high);
      size = LookUp(sizes, bytes, high);
    }
    for (int q = 0; q < 4; ++q) {
      const __m512i first = _mm512_permutex2var_epi8(p0, _mm512_load_si512(at.firstPair[q]), p1);
      const __m512i second = _mm512_permutex2var_epi8(p2, _mm512_load_si512(at.secondPair[q]), p3);
      const __m512i units = _mm512_mask_blend_epi8(secondHalves, first, second);
      // (the masked form: g++ 12 takes the plain one for a read of an unset value)
      const __m512i sizeHere = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_load_si512(at.sizeAt[q]), size);
      const __mmask64 used = _mm512_cmpgt_epu8_mask(sizeHere, place);
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(used, units));
      o += _mm_popcnt_u64(used);
    }
  }
  *taken = i;
  return static_cast<size_t>(o - out);
}

namespace {

// The bytes from 128 up in a block.
XLT_BYTE_SHUFFLES size_t CountHigh(const unsigned char* in, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i + 64 <= n; i += 64) count += _mm_popcnt_u64(_mm512_movepi8_mask(_mm512_loadu_si512(in + i)));
  return count;
}

}  // namespace

template <>
size_t BlockTranslator::Translate<Scan::kShuffles>(std::string_view block, char* out) const {
  if (oneToOne_ || !shortUnits_) return Translate<Scan::kVector>(block, out);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t i = 0;
  // Where fewer than one byte in 64 changes, a group with one of them is worth a branch
  // of its own; where more do, the branch costs more than it saves.
  const bool sparse = highChange_ && compared_ == 0 && CountHigh(in, block.size()) * 64 < block.size();
  char* o = out + (sparse ? ShortStringsByShuffles<true>(in, block.size(), out, &i)
                          : ShortStringsByShuffles<false>(in, block.size(), out, &i));
  for (; i < block.size(); ++i) {
    std::memcpy(o, &short_[in[i]], 4);
    o += sizes_[in[i]];
  }
  return static_cast<size_t>(o - out);
}
#else
template <>
size_t BlockTranslator::Translate<Scan::kShuffles>(std::string_view block, char* out) const {
  return Translate<Scan::kVector>(block, out);
}
#endif

std::vector<Scan> BlockTranslator::Scans() {
  std::vector<Scan> scans = {Scan::kPlain, Scan::kVector};
  if (platform::HasByteShuffles()) scans.push_back(Scan::kShuffles);
  return scans;
}


template <>
size_t BlockTranslator::Translate<Scan::kPlain>(std::string_view block, char* out) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t size = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    std::memcpy(out + size, units_[in[i]].bytes, sizes_[in[i]]);
    size += sizes_[in[i]];
  }
  return size;
}

}  // namespace trbyte
