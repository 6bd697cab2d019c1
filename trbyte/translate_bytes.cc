#include "trbyte/translate_bytes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/run.h"

namespace trbyte {

ByteMap BuildByteMap(const table::TranslationTable& table) {
  ByteMap map;
  for (int c = 0; c < 256; ++c) {
    map.output[c].Clear();
    map.output[c].Append(static_cast<char>(c));
  }
  for (int i = 0; i < table.count; ++i) {
    if (table.from[i].empty()) continue;
    map.output[table.from[i].byte(0)] = table.to[i];
  }
  for (const table::TranslationString& out : map.output) {
    if (out.size() != 1) map.oneToOne = false;
  }
  return map;
}

std::string_view ByteReader::NextBlock() {
  if (pos_ < count_) {
    std::string_view rest(buffer_ + pos_, count_ - pos_);
    pos_ = count_;
    return rest;
  }
  platform::xCheck(platform::ReadBlock(file_, buffer_, sizeof buffer_, &count_));
  pos_ = count_;
  return std::string_view(buffer_, count_);
}

bool ByteReader::ReadByte(unsigned char* byte) {
  if (pos_ >= count_) {
    platform::xCheck(platform::ReadBlock(file_, buffer_, sizeof buffer_, &count_));
    pos_ = 0;
    if (count_ == 0) return false;
  }
  *byte = static_cast<unsigned char>(buffer_[pos_++]);
  return true;
}

void ByteWriter::WriteBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == sizeof buffer_) WriteBlock();
    size_t n = std::min(sizeof buffer_ - used_, bytes.size());
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void ByteWriter::WriteBlock() {
  platform::xWriteAll(file_, buffer_, used_);
  used_ = 0;
}

namespace {

// Sixteen bytes handled at once; compilers turn these into vector instructions.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

Bytes16 EveryByte(unsigned char c) {
  Bytes16 all;
  for (int i = 0; i < 16; ++i) all[i] = c;
  return all;
}

// At most this many byte values that change are compared for, sixteen bytes at a time;
// a map that changes more looks every byte up.
constexpr size_t kMaxComparedChanges = 4;

// Every byte becomes one byte: a block maps byte for byte.
void TranslateOneToOne(const ByteMap& map, ByteReader& reader, ByteWriter& writer) {
  unsigned char to[256];
  for (int c = 0; c < 256; ++c) to[c] = map.output[c].byte(0);
  // The values that change: a table of a few entries (one byte into another) changes a few.
  size_t changes = 0;
  Bytes16 changedFrom[kMaxComparedChanges], changedTo[kMaxComparedChanges];
  for (int c = 0; c < 256; ++c) {
    if (to[c] == c) continue;
    if (changes < kMaxComparedChanges) {
      changedFrom[changes] = EveryByte(static_cast<unsigned char>(c));
      changedTo[changes] = EveryByte(to[c]);
    }
    ++changes;
  }
  const bool compare = changes <= kMaxComparedChanges;
  alignas(16) char mapped[4096];
  for (std::string_view block = reader.NextBlock(); !block.empty(); block = reader.NextBlock()) {
    size_t i = 0;
    if (compare) {
      // Each changing value is compared with the source bytes, never with bytes already
      // changed, so the result is the map's whatever the order.
      for (; i + 16 <= block.size(); i += 16) {
        Bytes16 source, result;
        std::memcpy(&source, block.data() + i, 16);
        result = source;
        for (size_t k = 0; k < changes; ++k) {
          const Bytes16 hit = source == changedFrom[k];
          result = (result & ~hit) | (changedTo[k] & hit);
        }
        std::memcpy(mapped + i, &result, 16);
      }
    }
    for (; i < block.size(); ++i) {
      mapped[i] = static_cast<char>(to[static_cast<unsigned char>(block[i])]);
    }
    writer.WriteBytes(std::string_view(mapped, block.size()));
  }
}

// Bytes become strings of any length, empty ones deleting them. Each block's output is
// built in one piece: every string is copied as a fixed 32-byte unit (the slack behind
// it is overwritten by the next one), which costs no branch per byte.
void TranslateToStrings(const ByteMap& map, ByteReader& reader, ByteWriter& writer) {
  struct Unit {
    char bytes[32];
    size_t length;
  };
  static_assert(table::kMaxStringLength <= 32);
  auto units = std::make_unique<Unit[]>(256);
  for (int c = 0; c < 256; ++c) {
    std::memset(units[c].bytes, 0, sizeof units[c].bytes);
    std::memcpy(units[c].bytes, map.output[c].data(), map.output[c].size());
    units[c].length = static_cast<size_t>(map.output[c].size());
  }
  // Text is mostly ASCII: where the table leaves every ASCII byte alone, runs of them are
  // copied sixteen bytes at a time.
  bool asciiUnchanged = true;
  for (int c = 0; c < 128; ++c) {
    if (map.output[c].size() != 1 || map.output[c].byte(0) != c) asciiUnchanged = false;
  }
  constexpr uint64_t kHighBits = 0x8080808080808080;
  constexpr size_t kBlock = 4096;
  auto out = std::make_unique<char[]>(kBlock * table::kMaxStringLength + 32);
  for (std::string_view block = reader.NextBlock(); !block.empty(); block = reader.NextBlock()) {
    char* end = out.get();
    const char* in = block.data();
    size_t i = 0;
    while (i < block.size()) {
      // Sixteen bytes are stored whole, and the cursor then stops at the first one from
      // 128 up, if any (on a little-endian machine its place is the count of zero bits
      // below its high bit, over eight).
      if (asciiUnchanged && i + 16 <= block.size()) {
        uint64_t low, high;
        std::memcpy(&low, in + i, 8);
        std::memcpy(&high, in + i + 8, 8);
        std::memcpy(end, in + i, 16);
        if (((low | high) & kHighBits) == 0) {
          end += 16;
          i += 16;
          continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
          const size_t k = (low & kHighBits) != 0
                               ? static_cast<size_t>(std::countr_zero(low & kHighBits)) / 8
                               : 8 + static_cast<size_t>(std::countr_zero(high & kHighBits)) / 8;
          end += k;
          i += k;
        }
      }
      const Unit& unit = units[static_cast<unsigned char>(in[i++])];
      std::memcpy(end, unit.bytes, 32);
      end += unit.length;
    }
    writer.WriteBytes(std::string_view(out.get(), static_cast<size_t>(end - out.get())));
  }
}

}  // namespace

int64_t TranslateBytes(filter::Translation& t) {
  const ByteMap map = BuildByteMap(t.table);
  ByteReader reader(t.source);
  ByteWriter writer(t.destination);
  if (map.oneToOne) {
    TranslateOneToOne(map, reader, writer);
  } else {
    TranslateToStrings(map, reader, writer);
  }
  writer.Finish();
  platform::xCheck(platform::CloseFile(t.source));
  t.CheckDestinationClosed(platform::CloseFile(t.destination));
  return 0;
}

}  // namespace trbyte
