// The occurrences of one string in a line, found left to right without overlap as the
// first phase of Substitute finds them, and the line with them replaced, cut to 255
// characters.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/byte_vectors.h"

namespace trline {

/// The most characters a line keeps; what a replacement puts beyond is cut off.
inline constexpr int kLineCapacity = 255;

/// A line being translated, with room behind its 255 characters for whole vector loads
/// past its end: the 64 bytes behind the line are always set.
struct WorkLine {
  static constexpr int kRoom = 256 + 64;
  // Whatever stands behind the line is set, as its room is read by whole vectors.
  alignas(32) char bytes[kRoom];
  int size = 0;
  std::string_view view() const { return std::string_view(bytes, static_cast<size_t>(size)); }
};

/// Stores the positions of the occurrences of `what` (1 to 25 bytes) in the `size` bytes
/// from left to right, each one starting past the end of the one before; returns their
/// count. kPath is kPlain, or kBy16, the search's fastest path, which every faster one
/// takes; that search reads whole vectors past the end: the bytes must lie in a WorkLine
/// (or in storage with as much room behind).
template <platform::Path kPath>
int FindOccurrences(const char* bytes, int size, std::string_view what, uint8_t* at);

/// The same in a whole WorkLine.
template <platform::Path kPath>
int FindOccurrences(const WorkLine& line, std::string_view what, uint8_t* at) {
  return FindOccurrences<kPath>(line.bytes, line.size, what, at);
}

/// The same on a path chosen as the program runs.
inline int FindOccurrences(platform::Path path, const WorkLine& line, std::string_view what, uint8_t* at) {
  return path == platform::Path::kPlain ? FindOccurrences<platform::Path::kPlain>(line, what, at)
                                        : FindOccurrences<platform::Path::kBy16>(line, what, at);
}

/// Copies n bytes between buffers that do not overlap, in a few fixed-size moves
/// (overlapping each other) rather than a call: the pieces of a line are short.
inline void CopyBytes(char* to, const char* from, int n) {
  if (n >= 16) {
    for (int i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}

/// Copies n bytes (at most 255) in whole 32-byte moves, so it may write up to 31 bytes
/// past `to` + n and read as far past `from` + n: both must lie in a WorkLine (or in
/// storage with as much room).
inline void CopyWithRoom(char* to, const char* from, int n) {
  for (int i = 0; i < n; i += 32) std::memcpy(to + i, from + i, 32);
}

/// Puts n bytes (at most 25) over the line's bytes at `to`, in moves that leave the
/// bytes behind them as they were; `from` is read by a 32-byte move.
inline void PutOver(char* to, const char* from, int n) {
  if (n > 16) return CopyBytes(to, from, n);
  // The first n of sixteen bytes taken from `from`, the rest kept.
  platform::Bytes16 mask;
  for (int i = 0; i < 16; ++i) mask[i] = i < n ? 0xFF : 0;
  const platform::Bytes16 over = platform::Load16(from), kept = platform::Load16(to);
  platform::Store16(to, (kept & ~mask) | (over & mask));
}

/// Puts the n bytes (at most 25) of `from` over the line at each of `count` positions,
/// leaving the bytes between them as they were. One is put by PutOver; of several, each
/// is moved in exactly n bytes, as a 16-byte move would be read back by the next one
/// where they lie close.
inline void PutOverAll(char* line, const uint8_t* at, int count, const char* from, int n) {
  if (count == 1) return PutOver(line + at[0], from, n);
  for (int k = 0; k < count; ++k) CopyBytes(line + at[k], from, n);
}

/// Sets the 64 bytes behind the line.
inline void ClearBehind(WorkLine* work) {
  char* behind = work->bytes + work->size;
  std::memset(behind, 0, 64);
}

/// Makes `work` the line, the bytes behind it set.
void LoadLine(std::string_view line, WorkLine* work);

/// Makes `out` the `size` bytes (in storage with a WorkLine's room) with `count`
/// occurrences of `fromSize` bytes at `at` replaced by `to`, keeping the first 255;
/// returns true when the whole result would have been longer, that is when the
/// replacement cut it. `to` is read by a 32-byte move.
bool ReplaceOccurrences(const char* bytes, int size, const uint8_t* at, int count, int fromSize,
                        std::string_view to, WorkLine* out);

/// The same of a whole WorkLine.
inline bool ReplaceOccurrences(const WorkLine& line, const uint8_t* at, int count, int fromSize,
                               std::string_view to, WorkLine* out) {
  return ReplaceOccurrences(line.bytes, line.size, at, count, fromSize, to, out);
}

}  // namespace trline
