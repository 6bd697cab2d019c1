// Letter case the DOS way: only the ASCII letters a to z and A to Z have a case.
#pragma once

#include <string_view>

namespace platform {

/// The letter a to z as A to Z; every other byte as it is.
constexpr char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

/// The letter A to Z as a to z; every other byte as it is.
constexpr char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

/// True when the texts differ at most in the case of ASCII letters.
constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace platform
