#include "trline/byte_map.h"

#include <bit>

#include "platform/byte_vectors.h"

namespace trline {
namespace {

using platform::Bytes16;
using platform::HighBits;
using platform::Load16;
using platform::Store16;

// Each byte is stored in any case and kept by counting it, which costs no branch.
int ApplyPlainly(const ByteMap& map, char* line, int size) {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(line);
  int written = 0;
  for (int read = 0; read < size; ++read) {
    const unsigned char c = bytes[read];
    bytes[written] = map.to()[c];
    written += map.keep()[c];
  }
  return written;
}

// Text is mostly ASCII, which a code page map leaves alone: sixteen bytes at a time
// without a byte from 128 up pass as they are; in the others only those bytes change.
int ApplyBy16(const ByteMap& map, char* line, int size) {
  if (!map.asciiUnchanged()) return ApplyPlainly(map, line, size);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(line);
  int read = 0;
  if (!map.deletes()) {
    for (; read + 16 <= size; read += 16) {
      for (unsigned high = HighBits(Load16(bytes + read)); high != 0; high &= high - 1) {
        unsigned char& c = bytes[read + std::countr_zero(high)];
        c = map.to()[c];
      }
    }
    for (; read < size; ++read) bytes[read] = map.to()[bytes[read]];
    return size;
  }
  // Deleted bytes move the rest down; a block is stored whole below where it was read,
  // so it never overwrites bytes still to be read.
  int written = 0;
  for (; read + 16 <= size; read += 16) {
    const Bytes16 block = Load16(bytes + read);
    if (HighBits(block) == 0) {
      Store16(bytes + written, block);
      written += 16;
      continue;
    }
    unsigned char held[16];
    Store16(held, block);
    for (unsigned char c : held) {
      bytes[written] = map.to()[c];
      written += map.keep()[c];
    }
  }
  for (; read < size; ++read) {
    const unsigned char c = bytes[read];
    bytes[written] = map.to()[c];
    written += map.keep()[c];
  }
  return written;
}

}  // namespace

ByteMap::ByteMap() : fastest_(Appliers().back()) {
  for (int c = 0; c < 256; ++c) to_[c] = static_cast<uint8_t>(c);
  keep_.fill(1);
}

void ByteMap::Add(unsigned char from, std::string_view to) {
  // A byte deleted earlier stays deleted.
  for (int c = 0; c < 256; ++c) {
    if (!keep_[c] || to_[c] != from) continue;
    if (to.empty()) {
      keep_[c] = 0;
      deletes_ = true;
    } else {
      to_[c] = static_cast<uint8_t>(to[0]);
    }
  }
  asciiUnchanged_ = true;
  for (int c = 0; c < 128; ++c) {
    if (!keep_[c] || to_[c] != c) asciiUnchanged_ = false;
  }
}

std::vector<ByteMap::Applier> ByteMap::Appliers() { return {ApplyPlainly, ApplyBy16}; }

}  // namespace trline
