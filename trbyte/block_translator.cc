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
    unit.size = static_cast<uint32_t>(string.size());
    sizes_[c] = static_cast<uint8_t>(string.size());
    std::memcpy(&short_[c], unit.bytes, 4);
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
    const Unit& unit = units_[in[i]];
    std::memcpy(o, unit.bytes, 32);
    o += unit.size;
  }
  return static_cast<size_t>(o - out);
}

template <>
size_t BlockTranslator::Translate<Scan::kVector>(std::string_view block, char* out) const {
  return oneToOne_ ? OneToOne(block, out) : ToStrings(block, out);
}

template <>
size_t BlockTranslator::Translate<Scan::kPlain>(std::string_view block, char* out) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t size = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    const Unit& unit = units_[in[i]];
    std::memcpy(out + size, unit.bytes, unit.size);
    size += unit.size;
  }
  return size;
}

}  // namespace trbyte
