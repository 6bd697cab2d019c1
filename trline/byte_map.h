// A run of translations of one byte into one byte or into nothing acts on each character
// alone and never makes the line longer, so it is one map from byte to byte or nothing,
// applied in one pass over the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vector_paths.h"

namespace trline {

class ByteMap {
 public:
  /// Writes the mapped bytes of a line (in a WorkLine) to `out` (another); returns their
  /// count.
  using Applier = int (*)(const ByteMap& map, const char* line, int size, char* out);

  /// Writes the mapped bytes of a run of text of any length to `out`; returns their
  /// count. Up to kTextRoom bytes past the run are read, and as many past the result
  /// written, where both buffers must have that room.
  using TextApplier = size_t (*)(const ByteMap& map, const char* text, size_t size, char* out);
  /// The room a TextApplier needs behind its text and its output.
  static constexpr size_t kTextRoom = 128;

  /// The map that leaves every byte as it is.
  ByteMap();
  /// Composes one more translation after those already in, `to` of at most one byte:
  /// whatever has become `from` so far becomes `to`, or is deleted when `to` is empty.
  void Add(unsigned char from, std::string_view to);

  /// The applier of lines on the path: byte by byte, or sixteen bytes at a time on every
  /// faster path.
  static Applier ApplierFor(platform::Path path);
  /// The applier of texts on the path: byte by byte, 64 bytes at a time in 16-byte
  /// vectors (also on kBy32), or by the permutes and compressions of kByShuffles.
  static TextApplier TextApplierFor(platform::Path path);

  /// What each byte becomes.
  const std::array<uint8_t, 256>& to() const { return to_; }
  /// 1 where a byte stays, 0 where it is deleted.
  const std::array<uint8_t, 256>& keep() const { return keep_; }
  /// True when some byte is deleted.
  bool deletes() const { return deletes_; }
  /// True when every byte below 128 stays itself.
  bool asciiUnchanged() const { return asciiUnchanged_; }

 private:
  std::array<uint8_t, 256> to_;
  std::array<uint8_t, 256> keep_;
  bool deletes_ = false;
  bool asciiUnchanged_ = true;
};

}  // namespace trline
