// Letter case the DOS way: only the ASCII letters a to z and A to Z have a case.
#pragma once

#include <string>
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

/// The text with a to z turned into A to Z; nothing else changes.
inline std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperChar(c);
  return result;
}

/// The text with A to Z turned into a to z; nothing else changes.
inline std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

}  // namespace platform
