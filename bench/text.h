// The texts of the benchmark, each made from a fixed seed: words in Zipf frequencies,
// dense code page text, and lines of short pieces for the 512-piece table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// SplitMix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, n).
  uint64_t Below(uint64_t n) { return Next() % n; }
  /// Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

/// Translations in table order: from-string, to-string.
using Translations = std::vector<std::pair<std::string, std::string>>;

/// Text of at least `bytes` bytes: lines of 20 to 120 bytes with their line end,
/// sentences of words, punctuation, numbers, accented letters and the odd symbol. The
/// second word of every line is a word of the 512-word table. Where `phrases` is given,
/// one word in thirty after the second is one of its from-strings instead.
void GenerateText(const std::string& path, uint64_t bytes, uint64_t seed, bool crlf,
                  const Translations* phrases = nullptr);

/// The 512 most frequent lower-case words of the text, each to a form with capitals, in
/// the order of their frequency.
Translations Words512();

/// The 512-word table with every tenth translation a phrase instead: two or three words
/// of the text, each to a form with a capital, where no translation before it changes
/// them.
Translations Phrases512();

/// Lines of `words` words of `letters` letters, a blank between, CR LF ended: each word
/// of `alphabet` at random, or all of them of its first letter where it has one.
void GenerateLetterText(const std::string& path, uint64_t bytes, uint64_t seed, int words, int letters,
                        const std::string& alphabet);

/// Code page 437 text with `percent` of its bytes from 128 up: accented words, and box
/// drawing (rules of line characters, table rows between bars); lines of 20 to 120
/// bytes ending with CR LF.
void GenerateDenseCodePage(const std::string& path, uint64_t bytes, uint64_t seed, double percent);

/// Lines of 20 to 120 bytes, CR LF ended, of six letters and a tenth of blanks.
void GeneratePieceText(const std::string& path, uint64_t bytes, uint64_t seed);

/// 512 translations of two- and three-letter pieces of those letters (so that most of
/// them occur in most lines), each into a piece one letter shorter, as long or longer,
/// mostly of capitals: a capital put in is matched by no later translation.
Translations Pieces512();

}  // namespace bench
