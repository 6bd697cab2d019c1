// Applying translations to a line: every occurrence of the from-string, found left to
// right without overlap before anything is put in, becomes the to-string, and the
// result is cut to 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/short_string.h"
#include "table/translation_table.h"

namespace trline {

/// The line with every occurrence of from replaced by to, cut to 255 characters. An
/// empty from-string never occurs; a to-string may hold any byte, the byte 0 included.
platform::String255 Substitute(const table::TranslationString& from,
                               const table::TranslationString& to,
                               const platform::String255& line);

/// Finds which of many strings occur in a text: an Aho-Corasick automaton with every
/// transition worked out, over classes of bytes (the bytes that no string holds are one
/// class).
class MultiSearch {
 public:
  /// Builds the automaton of the strings (an empty one never occurs); false when its
  /// tables would take more than `budgetBytes`.
  bool Build(const std::vector<std::string_view>& strings, size_t budgetBytes);
  /// A set of string indices (at most 512 strings are searched for at once).
  using Found = std::array<uint64_t, 8>;
  static constexpr size_t kMaxStrings = 512;

  /// Adds to `found` the index of every string, `first` or above, that occurs in the text.
  void Collect(std::string_view text, int first, Found* found) const;
  /// The length of the longest string.
  size_t longest() const { return longest_; }

 private:
  std::array<uint16_t, 256> classOf_ = {};
  uint32_t classes_ = 0;  // a power of two
  uint32_t shift_ = 0;    // its logarithm
  // The transitions, each the row offset (state times classes) of the state it leads to.
  // States that end a string are numbered last, from `firstEnding_` on.
  std::vector<uint32_t> next_;
  uint32_t firstEndingRow_ = 0;
  uint32_t firstEnding_ = 0;
  // Per ending state, the indices of the strings that end there, ascending, as a range of
  // `ends_`.
  std::vector<uint32_t> endsStart_;
  std::vector<uint16_t> ends_;
  size_t longest_ = 0;
};

/// A table prepared for many lines: gives exactly what Substitute with each translation
/// in table order gives. Runs of translations of one byte into one byte or none become a
/// single byte map; a translation whose from-string is not in the line is skipped, found
/// out for a long run of translations with one search for all of them.
class LineTranslator {
 public:
  explicit LineTranslator(const table::TranslationTable& table);
  /// Applies every translation of the table to the line.
  void Apply(platform::String255* line) const;

 private:
  // What each byte becomes in a run of translations of one byte into at most one byte.
  struct ByteMap {
    std::array<uint8_t, 256> to;
    std::array<uint8_t, 256> keep;  // 0 where the byte is deleted
    bool deletes = false;
    bool asciiUnchanged = true;  // every byte below 128 stays itself
  };

  struct Stage {
    enum Kind { kMap, kGroup } kind;
    int index;       // kMap: the map; kGroup: the first translation of the run
    int count = 0;   // kGroup: the translations of the run
    int search = -1; // kGroup: its MultiSearch, or -1 to test the translations one by one
  };

  void ApplyMap(const ByteMap& map, platform::String255* line) const;
  void ApplyGroup(const Stage& stage, platform::String255* line) const;

  const table::TranslationTable& table_;
  std::vector<Stage> stages_;
  std::vector<ByteMap> maps_;
  std::vector<MultiSearch> searches_;
};

}  // namespace trline
