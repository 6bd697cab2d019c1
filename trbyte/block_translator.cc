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
using platform::Store16;

// Of sixteen bytes, more than this many changing are taken byte by byte.
constexpr int kFewChanging = 4;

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
    to_[c] = static_cast<uint8_t>(string.size() == 1 ? string.byte(0) : 0);
    if (string.size() != 1) oneToOne_ = false;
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

// Sixteen bytes at a time: the runs between the bytes that change are copied in
// 16-byte moves and each byte that changes as its unit, a 32-byte move; what a move puts
// past its bytes, the next one overwrites. A block is taken this way while 32 bytes are
// left, as a run's move reads up to sixteen bytes past its start.
template <bool kCompared>
size_t BlockTranslator::ToStringsBy16(const unsigned char* in, size_t n, char* out, size_t* taken) const {
  char* o = out;
  const Unit* const units = units_.get();
  size_t i = 0;
  for (; i + 32 <= n; i += 16) {
    const unsigned char* sixteen = in + i;
    unsigned changing = Changing<kCompared>(sixteen);
    if (changing == 0) {
      Store16(o, Load16(sixteen));
      o += 16;
      continue;
    }
    unsigned beyondFew = changing;  // without its lowest kFewChanging bits
    for (int k = 0; k < kFewChanging; ++k) beyondFew &= beyondFew - 1;
    if (beyondFew != 0) {
      // A run of them, as box drawing has: every byte as its unit, a loop of a length
      // known in advance.
      for (int k = 0; k < 16; ++k) {
        const Unit& unit = units[sixteen[k]];
        std::memcpy(o, unit.bytes, 32);
        o += unit.size;
      }
      continue;
    }
    for (; changing != 0; changing &= changing - 1) {
      // The run before the byte, the byte's unit, then the rest of the sixteen moved on.
      const unsigned at = static_cast<unsigned>(std::countr_zero(changing));
      Store16(o, Load16(sixteen));
      o += at - static_cast<unsigned>(sixteen - in - i);
      const Unit& unit = units[sixteen[at - (sixteen - in - i)]];
      std::memcpy(o, unit.bytes, 32);
      o += unit.size;
      sixteen = in + i + at + 1;
    }
    Store16(o, Load16(sixteen));
    o += in + i + 16 - sixteen;
  }
  *taken = i;
  return static_cast<size_t>(o - out);
}

size_t BlockTranslator::ToStrings(std::string_view block, char* out) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(block.data());
  const size_t n = block.size();
  char* o = out;
  size_t i = 0;
  if (!everyByte_) o += compared_ == 0 ? ToStringsBy16<false>(in, n, o, &i) : ToStringsBy16<true>(in, n, o, &i);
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
