// Random texts for the tests that hold an engine against its model.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace testing_support {

/// A text of `length` bytes, each drawn from the alphabet.
inline std::string RandomText(std::mt19937& random, std::string_view alphabet, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
  return text;
}

/// A text of a length drawn from minLength to maxLength, its bytes from the alphabet.
inline std::string RandomText(std::mt19937& random, std::string_view alphabet, int minLength,
                              int maxLength) {
  const int length = std::uniform_int_distribution<>(minLength, maxLength)(random);
  return RandomText(random, alphabet, static_cast<size_t>(length));
}

}  // namespace testing_support
