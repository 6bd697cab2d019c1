#include "trline/occurrences.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/byte_vectors.h"

namespace trline {
namespace {

using platform::Bytes16;
using platform::EveryByte;
using platform::HighBits;
using platform::Load16;

// One bit for each position of a line where a match may begin.
using PositionSet = uint64_t[4];

// The positions p up to `last` where line[p] is what[0] and, for a longer string,
// line[p + 1] is what[1] and line[p + m - 1] its last byte, which is exact up to three
// bytes; false when there is none.
bool FindPlainly(const char* line, int last, std::string_view what, PositionSet candidates) {
  const int m = static_cast<int>(what.size());
  uint64_t any = 0;
  for (int word = 0; word <= last >> 6; ++word) {
    uint64_t bits = 0;
    for (int p = word * 64; p <= last && p < word * 64 + 64; ++p) {
      bool hit = line[p] == what[0];
      if (m > 1) hit = hit && line[p + 1] == what[1] && line[p + m - 1] == what[m - 1];
      bits |= uint64_t{hit} << (p & 63);
    }
    candidates[word] = bits;
    any |= bits;
  }
  return any != 0;
}

// The same, sixteen positions at a time and sixty-four to a word: 1, 2 or 3 of the bytes
// compared (kWidth), the third one being the last.
template <int kWidth>
bool FindBy16(const char* line, int last, std::string_view what, PositionSet candidates) {
  const int lastOffset = static_cast<int>(what.size()) - 1;
  const Bytes16 first = EveryByte(static_cast<unsigned char>(what[0]));
  const Bytes16 second = EveryByte(static_cast<unsigned char>(what[kWidth > 1 ? 1 : 0]));
  const Bytes16 final = EveryByte(static_cast<unsigned char>(what[lastOffset]));
  auto hits = [&](const char* p) -> uint64_t {
    Bytes16 hit = Load16(p) == first;
    if constexpr (kWidth > 1) hit &= Load16(p + 1) == second;
    if constexpr (kWidth > 2) hit &= Load16(p + lastOffset) == final;
    return HighBits(hit);
  };
  uint64_t any = 0;
  const int lastWord = last >> 6;
  for (int word = 0; word <= lastWord; ++word) {
    const char* p = line + word * 64;
    // The blocks of the last word up to the last position only.
    const int blocks = word < lastWord ? 4 : ((last & 63) >> 4) + 1;
    uint64_t bits = hits(p);
    if (blocks > 1) bits |= hits(p + 16) << 16;
    if (blocks > 2) bits |= hits(p + 32) << 32;
    if (blocks > 3) bits |= hits(p + 48) << 48;
    if (word == lastWord && (last & 63) != 63) bits &= (uint64_t{2} << (last & 63)) - 1;
    candidates[word] = bits;
    any |= bits;
  }
  return any != 0;
}

// The occurrences in a text where every match would begin in the first sixteen bytes
// (last < 16), as FindOccurrences gives them: one block compared, as FindBy16 does.
template <int kWidth>
int FindInBlock(const char* bytes, int last, std::string_view what, uint8_t* at) {
  const int m = static_cast<int>(what.size());
  Bytes16 hit = Load16(bytes) == EveryByte(static_cast<unsigned char>(what[0]));
  if constexpr (kWidth > 1) hit &= Load16(bytes + 1) == EveryByte(static_cast<unsigned char>(what[1]));
  if constexpr (kWidth > 2) hit &= Load16(bytes + m - 1) == EveryByte(static_cast<unsigned char>(what[m - 1]));
  int count = 0;
  int next = 0;  // where the next occurrence may begin
  for (unsigned bits = HighBits(hit) & ((2u << last) - 1); bits != 0; bits &= bits - 1) {
    const int p = std::countr_zero(bits);
    if (p < next) continue;
    if (kWidth > 2 && m > 3 && std::memcmp(bytes + p + 2, what.data() + 2, static_cast<size_t>(m - 3)) != 0) continue;
    at[count++] = static_cast<uint8_t>(p);
    next = p + m;
  }
  return count;
}

template <platform::Path kPath>
bool FindCandidates(const char* line, int last, std::string_view what, PositionSet candidates) {
  if constexpr (kPath == platform::Path::kPlain) {
    return FindPlainly(line, last, what, candidates);
  } else {
    switch (what.size()) {
      case 1:
        return FindBy16<1>(line, last, what, candidates);
      case 2:
        return FindBy16<2>(line, last, what, candidates);
      default:
        return FindBy16<3>(line, last, what, candidates);
    }
  }
}

}  // namespace

template <platform::Path kPath>
int FindOccurrences(const char* bytes, int size, std::string_view what, uint8_t* at) {
  const int m = static_cast<int>(what.size());
  const int last = size - m;  // the last position where it fits
  if constexpr (kPath == platform::Path::kBy16) {
    // Most pieces of words are short.
    if (last >= 0 && last < 16) {
      switch (m) {
        case 1:
          return FindInBlock<1>(bytes, last, what, at);
        case 2:
          return FindInBlock<2>(bytes, last, what, at);
        default:
          return FindInBlock<3>(bytes, last, what, at);
      }
    }
  }
  PositionSet candidates;
  if (last < 0 || !FindCandidates<kPath>(bytes, last, what, candidates)) return 0;
  int count = 0;
  int next = 0;  // where the next occurrence may begin
  for (int word = 0; word <= last >> 6; ++word) {
    uint64_t bits = candidates[word];
    // The candidates inside an occurrence are passed over at once: where the string
    // overlaps itself (aa in a run of a), every position is one.
    if (const int inside = next - word * 64; inside > 0) bits = inside >= 64 ? 0 : bits & ~uint64_t{0} << inside;
    while (bits != 0) {
      const int p = word * 64 + std::countr_zero(bits);
      // The first, second and last bytes are compared; the ones between are left.
      if (m > 3 && std::memcmp(bytes + p + 2, what.data() + 2, static_cast<size_t>(m - 3)) != 0) {
        bits &= bits - 1;
        continue;
      }
      at[count++] = static_cast<uint8_t>(p);
      next = p + m;
      const int past = next - word * 64;
      bits = past >= 64 ? 0 : bits & ~uint64_t{0} << past;
    }
  }
  return count;
}

template int FindOccurrences<platform::Path::kPlain>(const char*, int, std::string_view, uint8_t*);
template int FindOccurrences<platform::Path::kBy16>(const char*, int, std::string_view, uint8_t*);

void LoadLine(std::string_view line, WorkLine* work) {
  work->size = static_cast<int>(line.size());
  CopyBytes(work->bytes, line.data(), work->size);
  ClearBehind(work);
}

bool ReplaceOccurrences(const char* bytes, int size, const uint8_t* at, int count, int fromSize,
                        std::string_view to, WorkLine* out) {
  const int toSize = static_cast<int>(to.size());
  const int whole = size + count * (toSize - fromSize);
  const bool cut = whole > kLineCapacity;
  char* o = out->bytes;
  int done = 0;  // of the line
  if (!cut) {
    // Each piece in whole moves: what a move puts past a piece, the next one overwrites.
    for (int i = 0; i < count; ++i) {
      const int gap = at[i] - done;
      CopyWithRoom(o, bytes + done, gap);
      o += gap;
      CopyWithRoom(o, to.data(), toSize);
      o += toSize;
      done = at[i] + fromSize;
    }
    CopyWithRoom(o, bytes + done, size - done);
    out->size = whole;
    ClearBehind(out);
    return false;
  }
  // Left to right until the cut: whatever would stand beyond 255 characters is dropped.
  int kept = 0;
  auto append = [&](const char* from, int n) {
    n = std::min(n, kLineCapacity - kept);
    std::memcpy(out->bytes + kept, from, static_cast<size_t>(n));
    kept += n;
  };
  for (int i = 0; i < count && kept < kLineCapacity; ++i) {
    append(bytes + done, at[i] - done);
    append(to.data(), toSize);
    done = at[i] + fromSize;
  }
  append(bytes + done, size - done);
  out->size = kept;
  ClearBehind(out);
  return true;
}

}  // namespace trline
