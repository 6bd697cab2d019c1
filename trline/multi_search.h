// Which of many strings occur in a text, in one pass: an Aho-Corasick automaton with
// every transition worked out, over classes of bytes (the bytes that no string holds
// are one class).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/vector_paths.h"

namespace trline {

class MultiSearch {
 public:
  /// At most this many strings are searched for at once.
  static constexpr size_t kMaxStrings = 512;
  /// A set of string indices, one bit each.
  using Found = std::array<uint64_t, kMaxStrings / 64>;

  /// A search whose Collect gathers the sets of many strings on the path: a word at a
  /// time, sixteen bytes at a time, or 32 (kBy32 and kByShuffles).
  explicit MultiSearch(platform::Path path) : path_(path) {}
  /// Builds the automaton of the strings (an empty one never occurs); false when there
  /// are more than kMaxStrings or its tables would take more than `budgetBytes`.
  bool Build(const std::vector<std::string_view>& strings, size_t budgetBytes);
  /// Adds to `found` the index of every string that occurs in the text.
  void Collect(std::string_view text, Found* found) const { (this->*collect_)(text, found); }
  /// Adds to `found` the index of every string that occurs in the line overlapping its
  /// positions [begin, end) (and perhaps of some that occur elsewhere): the search starts
  /// no further back than a string can reach and stops where no match can overlap.
  void CollectOverlapping(std::string_view line, int begin, int end, Found* found) const;
  /// The length of the longest string.
  size_t longest() const { return longest_; }
  /// The length of the shortest string that is not empty (0 when every one is).
  size_t shortest() const { return shortest_; }
  /// The words of a set that the strings' indices take.
  size_t words() const { return static_cast<size_t>(words_); }
  /// True when some string holds the byte.
  bool InSomeString(unsigned char c) const { return classOf_[c] != 0; }
  /// The lowest and the highest byte that strings hold (lowest > highest when none does).
  unsigned char lowest() const { return lowest_; }
  unsigned char highest() const { return highest_; }

 private:
  template <int kWords, platform::Path kPath>
  void CollectInto(std::string_view text, Found* found) const;
  // The same, compiled for processors with 32-byte vectors.
  template <int kWords>
  void CollectBy32Into(std::string_view text, Found* found) const;
  template <int kWords>
  void CollectOverlappingInto(std::string_view line, int begin, int end, Found* found) const;

  std::array<uint16_t, 256> classOf_ = {};
  uint32_t classes_ = 0;  // a power of two
  uint32_t shift_ = 0;    // its logarithm
  // The transitions, each the number of the state it leads to, in rows of `classes_`.
  // States that end a string are numbered last, from `firstEnding_` on.
  std::vector<uint16_t> next_;
  uint32_t firstEnding_ = 0;
  // Per state, the length of the text it stands for: the match in progress.
  std::vector<uint8_t> depth_;
  // Per state, the set of the strings that end there, `words_` words each.
  std::vector<uint64_t> ends_;
  int words_ = 1;
  size_t longest_ = 0;
  size_t shortest_ = 0;
  unsigned char lowest_ = 255;
  unsigned char highest_ = 0;
  platform::Path path_;
  // The loop for this many words and this path, chosen once: Collect is called for every
  // word and piece of every line.
  void (MultiSearch::*collect_)(std::string_view, Found*) const = &MultiSearch::CollectInto<1, platform::Path::kPlain>;
  void ChooseCollect();
};

}  // namespace trline
