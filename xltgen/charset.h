// Character sets by the C library's iconv(3): what a single byte of a character set
// means, and how a character is written in another set. Characters travel as UTF-32
// code points, so every set is compared through one common form.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xltgen {

/// One character as code points (usually one; a few sets decode a byte into more).
using Character = std::vector<char32_t>;

/// What one byte of a character set stands for.
enum class ByteMeaning {
  kCharacter,  // a character on its own
  kUndefined,  // no character of the set
  kPartial,    // the start of a longer sequence: the set is multi-byte
};

/// A conversion descriptor, closed on destruction.
class Conversion {
 public:
  /// Opens the conversion from one set to another; throws a Failure naming the set that
  /// iconv does not know.
  Conversion(std::string_view to, std::string_view from);
  ~Conversion();
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  /// Converts a complete input from the initial state; nullopt when the input holds an
  /// invalid or unconvertible sequence (errno EILSEQ) or ends inside one (*partial set).
  std::optional<std::string> Convert(std::string_view input, bool* partial = nullptr);

 private:
  iconv_t cd_;
};

/// A character set, opened both ways through UTF-32.
class Charset {
 public:
  /// The set by its iconv name, e.g. "CP437", "ISO-8859-1", "UTF-8", "ASCII//TRANSLIT".
  explicit Charset(std::string_view name);

  const std::string& name() const { return name_; }
  /// True for UTF-8 under any of its usual spellings.
  bool IsUtf8() const;

  /// What the byte stands for; *character receives it when it is one.
  ByteMeaning DecodeByte(unsigned char byte, Character* character);
  /// True when every byte is a character or undefined: no byte starts a sequence.
  bool IsSingleByte();
  /// The bytes of the character in this set; nullopt when the set cannot represent it.
  std::optional<std::string> Encode(const Character& character);

 private:
  std::string name_;
  Conversion decoder_;
  Conversion encoder_;
};

/// True when the set's name, without iconv's "//" suffixes, is UTF-8 under any of its
/// usual spellings ("utf8", "UTF-8//TRANSLIT").
bool IsUtf8Name(std::string_view name);

/// "U+00E4", or "U+0041 U+030A" for a character of several code points.
std::string CodePointText(const Character& character);

}  // namespace xltgen
