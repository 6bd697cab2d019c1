// The words of a line, which a run of translations works on one by one: runs of the
// bytes that its from-strings hold. Where some from-strings are phrases, words joined by
// a blank, the blank is no part of a word, and what a word's course shows at its two
// ends tells whether a phrase could ever join it to its neighbour.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_vectors.h"
#include "platform/vector_paths.h"

namespace trline {

/// A set of byte values, one bit each.
struct ByteSet {
  std::array<uint64_t, 4> bits = {};
  /// True when the set holds the byte.
  bool Has(unsigned char c) const { return bits[c >> 6] >> (c & 63) & 1; }
  /// Adds the byte.
  void Add(unsigned char c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
  /// Adds every byte of the text.
  void AddAll(std::string_view text) {
    for (unsigned char c : text) Add(c);
  }
  /// True when the two sets hold a byte in common.
  bool Meets(const ByteSet& other) const {
    return ((bits[0] & other.bits[0]) | (bits[1] & other.bits[1]) | (bits[2] & other.bits[2]) |
            (bits[3] & other.bits[3])) != 0;
  }
};

/// The bytes that make words, and the range of values from the lowest to the highest.
struct WordBytes {
  ByteSet in;
  unsigned char lowest = 255;
  unsigned char highest = 0;
  /// Adds the byte.
  void Add(unsigned char c) {
    in.Add(c);
    lowest = std::min(lowest, c);
    highest = std::max(highest, c);
  }
  /// True when the bytes of the range, all of them, are marked as word bytes off the
  /// plain path: the range is narrow (letters).
  bool Narrow() const { return highest >= lowest && highest - lowest < kNarrowRange; }
  /// A range narrower than this is found sixteen bytes at a time.
  static constexpr int kNarrowRange = 48;
};

/// Marks the bytes of the words: those of the set or, sixteen at a time, those in its
/// range, where it is a narrow one. A byte of the range that no from-string holds is part
/// of no match and changed by no replacement, so the words it joins are still
/// translated each as one.
template <platform::Path kPath>
void MarkWords(const WordBytes& words, const char* text, int size, uint64_t (&inWord)[4]) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  if (kPath != platform::Path::kPlain && words.Narrow()) {
    const platform::Bytes16 lowest = platform::EveryByte(words.lowest);
    const platform::Bytes16 widest = platform::EveryByte(static_cast<unsigned char>(words.highest - words.lowest));
    for (int block = 0; block < size; block += 16) {
      const platform::Bytes16 above = platform::Load16(bytes + block) - lowest;  // wraps below
      const unsigned in = platform::HighBits(above <= widest);
      inWord[block >> 6] |= uint64_t{in} << (block & 63);
    }
    if (size < 256) inWord[size >> 6] &= (uint64_t{1} << (size & 63)) - 1;
    return;
  }
  for (int p = 0; p < size; ++p) inWord[p >> 6] |= uint64_t{words.in.Has(bytes[p])} << (p & 63);
}

/// The runs of set bits among the first `size` (at most 255) of a set of positions, left
/// to right: found by their edges, the positions (up to the size) whose bit differs from
/// the one before.
class Runs {
 public:
  /// The runs of the bits.
  Runs(const uint64_t (&bits)[4], int size) : words_(std::min((size >> 6) + 1, 4)) {
    uint64_t carry = 0;
    for (int w = 0; w < words_; ++w) {
      edges_[w] = bits[w] ^ (bits[w] << 1 | carry);
      carry = bits[w] >> 63;
    }
    rest_ = edges_[0];
  }
  /// The next run, [*begin, *end); false when there is none.
  bool Next(int* begin, int* end) {
    *begin = NextEdge();
    if (*begin < 0) return false;
    *end = NextEdge();  // a run that begins ends
    return true;
  }

 private:
  int NextEdge() {
    while (rest_ == 0) {
      if (++word_ >= words_) return -1;
      rest_ = edges_[word_];
    }
    const int edge = word_ * 64 + std::countr_zero(rest_);
    rest_ &= rest_ - 1;
    return edge;
  }

  // Bounded and cleared, so that g++ at -O3 sees that no edge is read unset.
  uint64_t edges_[4] = {};
  int words_;
  int word_ = 0;
  uint64_t rest_ = 0;
};

/// Parts of phrases, each found at one side of a text: at its end (the parts before a
/// join) or at its start (those after one). A part of one byte is told by a set of
/// bytes; the longer ones are first told apart by their two bytes at that side.
class PartSet {
 public:
  /// A set of the parts found at the end of a text, or at its start.
  explicit PartSet(bool atEnd) : atEnd_(atEnd) {}
  /// Adds a part (1 to 25 bytes).
  void Add(std::string_view part);
  /// True when one of the parts stands at the text's side.
  bool AtSide(const unsigned char* text, int size) const {
    if (size == 0) return false;
    if (ones_.Has(atEnd_ ? text[size - 1] : text[0])) return true;
    if (size < 2) return false;
    const unsigned key = KeyOf(atEnd_ ? text + size - 2 : text);
    return (twos_[key >> 6] >> (key & 63) & 1) && AtSideLonger(text, size, key);
  }

 private:
  struct Part {
    uint16_t key;
    uint8_t size;
    unsigned char bytes[25];
  };
  static unsigned KeyOf(const unsigned char* two) { return unsigned{two[0]} << 8 | two[1]; }
  // The parts of a key stand together, those of the keys of one bucket in a row.
  static unsigned BucketOf(unsigned key) { return (key * 40503u) >> 8 & 255; }
  bool AtSideLonger(const unsigned char* text, int size, unsigned key) const;

  bool atEnd_;
  ByteSet ones_;                                              // the parts of one byte
  std::vector<uint64_t> twos_ = std::vector<uint64_t>(1024);  // the keys of the longer ones
  std::vector<Part> longer_;                                  // by bucket
  std::array<uint16_t, 257> bucketStart_ = {};                // where each bucket begins
};

/// The words of a run of translations some of whose from-strings are phrases: they hold
/// bytes (blanks, punctuation) that are then no part of words, each alone between two
/// bytes of words. A match that holds such a byte of the line joins the two words on its
/// sides; it ends with its part before that byte in the word on the left, and begins
/// with its part after it in the word on the right. So a word that at no point of its
/// course ends with a part before a join, or one that never begins with a part after a
/// join, is never joined to its neighbour there.
class PhraseWords {
 public:
  /// What a course showed at its ends, as bits.
  enum Sides : uint8_t {
    kEndsLeft = 1,     // it ended with the part of a phrase before a join
    kBeginsRight = 2,  // it began with the part of a phrase after a join
  };

  /// Works out the words of the from-strings (those that are empty occur nowhere);
  /// false when none of them is a phrase, or where the joins cannot be told apart.
  bool Build(const std::vector<std::string_view>& froms);
  /// The bytes of the words.
  const WordBytes& words() const { return words_; }
  /// True when the byte of the line may join the words on its sides.
  bool Joins(unsigned char c) const { return joins_.Has(c); }
  /// The sides that the text shows.
  uint8_t SidesOf(const char* text, int size) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    return static_cast<uint8_t>((before_.AtSide(bytes, size) ? kEndsLeft : 0) |
                                (after_.AtSide(bytes, size) ? kBeginsRight : 0));
  }

 private:
  WordBytes words_;
  ByteSet joins_;
  PartSet before_{true};  // the parts before a join
  PartSet after_{false};  // the parts after one
};

}  // namespace trline
