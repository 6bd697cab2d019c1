// Bytes of fuzz input turned into the letters of a small alphabet, so that strings made
// from them match each other often; the alphabet holds the bytes 0 and 255 as well.
#pragma once

#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"

namespace fuzzing {

class Alphabet {
 public:
  /// An alphabet of 1 to 5 letters, or of every byte, as the next input byte chooses.
  explicit Alphabet(FuzzInput& input) : size_(input.Byte() % 6) {}
  /// The letter for a raw byte.
  char Letter(unsigned char raw) const {
    return size_ == 0 ? static_cast<char>(raw) : kLetters[raw % size_];
  }
  /// Up to maxLength letters, the length taken first.
  std::string Word(FuzzInput& input, size_t maxLength) const { return Spell(input.String(maxLength)); }
  std::string Spell(std::string_view raw) const {
    std::string word;
    for (unsigned char c : raw) word += Letter(c);
    return word;
  }

 private:
  static constexpr char kLetters[] = {'a', 'b', '\0', 'c', '\xff'};
  size_t size_;
};

}  // namespace fuzzing
