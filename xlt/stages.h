// The translations of a run, each prepared once for all its files: a stage gives, for
// each stream, the sink that translates it into the next one. The engines under them
// are those of trline, trbyte and the stream substitution; they know no names.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "table/translation_table.h"
#include "trbyte/byte_outputs.h"
#include "xlt/charset_conversion.h"
#include "xlt/sink.h"

namespace xlt {

/// A character that a conversion cannot map, and where it stands in the stream that the
/// conversion reads: the line from 1, the column in bytes from 1.
class UnmappableCharacter : public std::runtime_error {
 public:
  UnmappableCharacter(const std::string& what, uint64_t line, uint64_t column)
      : std::runtime_error(what), line(line), column(column) {}
  uint64_t line;
  uint64_t column;
};

/// A translation prepared for many streams.
class Stage {
 public:
  virtual ~Stage() = default;
  /// The sink that translates one stream into `next`; it may throw UnmappableCharacter.
  virtual std::unique_ptr<Sink> Start(Sink& next) const = 0;
};

/// Every translation of the table to each line in table order, as trline applies them:
/// a line ends at an LF, the CR of a CR LF belongs to its end, the ends are never matched
/// and come out as they came; a line may be of any length.
std::unique_ptr<Stage> MakeLineStage(const table::TranslationTable& table);

/// Each byte into its string, as trbyte makes it.
std::unique_ptr<Stage> MakeByteStage(const trbyte::ByteOutputs& outputs);

/// A conversion from a single-byte set: each byte into its string, a byte that the
/// target lacks an error under Unmappable::kError.
std::unique_ptr<Stage> MakeByteStage(const CharsetConversion& conversion);

/// One translation over the whole stream, every occurrence found leftmost first and
/// without overlap, as sed's s/FROM/TO/g finds them.
std::unique_ptr<Stage> MakeStreamStage(std::string from, std::string to);

/// A conversion from UTF-8: each character into the target's byte, what the target lacks
/// (and what is no UTF-8) by the conversion's policy.
std::unique_ptr<Stage> MakeFromUtf8Stage(CharsetConversion conversion);

/// A conversion of any other pair by iconv(3) over the stream, what the target lacks an
/// error or (Unmappable::kDrop) left out; throws ConversionRefused for a pair iconv
/// cannot make.
std::unique_ptr<Stage> MakeIconvStage(const CharsetConversion& conversion);

/// The check before a table that converts from UTF-8 into `to`: the characters that the
/// table translates (its from-strings that are one character of UTF-8 each) pass, as
/// ASCII does; every other character, and what is no UTF-8, meets the policy.
std::unique_ptr<Stage> MakeUtf8CheckStage(const std::vector<std::string>& characters, const std::string& to,
                                          Unmappable unmappable, int replacement);

/// Counts the lines of a stream as it passes, to say where a byte of it stands.
class Position {
 public:
  /// The line and column of the byte at `at` of the bytes about to pass.
  std::pair<uint64_t, uint64_t> Of(std::string_view bytes, size_t at) const;
  /// The bytes have passed.
  void Pass(std::string_view bytes);

 private:
  uint64_t lines_ = 0;   // the LFs passed
  uint64_t column_ = 0;  // the bytes passed since the last
};

}  // namespace xlt
