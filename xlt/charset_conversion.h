// A conversion between two character sets, made from iconv's mappings by the code that
// writes xltgen's tables: from a single-byte set into one or into UTF-8, what each byte
// becomes; from UTF-8 into a single-byte set, the byte of each character the target has.
// Any other pair (sets of several bytes a character, a target that transliterates from
// UTF-8) is left to iconv(3) over the stream.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "xlt/options.h"

namespace xlt {

/// A conversion that cannot be made: a set that iconv does not know, or two that it
/// cannot pair; the message says which.
class ConversionRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What a conversion makes of the text.
struct CharsetConversion {
  enum class Kind {
    kBytes,     // from a single-byte set: each byte becomes its string
    kFromUtf8,  // from UTF-8 to a single-byte set: each character becomes its byte
    kIconv,     // any other pair, by iconv(3) itself over the stream
  };
  Kind kind = Kind::kBytes;
  std::string from;
  std::string to;
  /// kBytes: what each byte becomes, by the policy where the target lacks it.
  std::array<std::string, 256> output;
  /// kBytes: the bytes that stand for no character of the target (or for none at all)
  /// under Unmappable::kError.
  std::bitset<256> unmapped;
  /// kFromUtf8: the byte of each code point below 0x10000 that the target has, or -1;
  /// code points above it are in `beyond`.
  std::vector<int16_t> bytes;
  std::vector<std::pair<char32_t, uint8_t>> beyond;
  /// kFromUtf8: what becomes of a character the target lacks, and of a sequence that is
  /// no UTF-8.
  Unmappable unmappable = Unmappable::kError;
  int replacement = 0;

  /// kFromUtf8: the target's byte for the code point, or -1.
  int ByteOf(char32_t codePoint) const;
};

/// The conversion from one set to the other with the policy for what the target lacks;
/// throws ConversionRefused.
CharsetConversion MakeConversion(const std::string& from, const std::string& to,
                                 Unmappable unmappable, int replacement);

}  // namespace xlt
