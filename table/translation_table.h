// The loaded translation table of trline and trbyte, and the rules by which each program
// reads a table file.
#pragma once

#include <array>

#include "platform/short_string.h"

namespace table {

/// At most this many values on a data row, and characters in a translation string.
inline constexpr int kMaxStringLength = 25;

/// A from-string or to-string.
using TranslationString = platform::ShortString<kMaxStringLength>;

/// What separates the values of a data row.
enum class RowSeparators {
  /// Blanks, commas and tabs; a byte 0 where a value could begin ends the row, right
  /// after a value it only ends that value. Every other character belongs to a value.
  kBlankCommaTab,
  /// Every code from 0 to 32, and commas.
  kControlCodesAndComma,
};

/// Where a row of a table's bytes ends.
enum class RowEnds {
  /// At a CR (an LF right after it belongs to the row end), and the text at its first
  /// Ctrl-Z: a DOS text.
  kDosText,
  /// At an LF (a CR right before it belongs to the row end); a Ctrl-Z is a byte like
  /// any other: a table written on Linux or on DOS alike.
  kLineFeed,
};

/// The limits and habits of the program that reads a table; as they stand, the format of
/// trline and trbyte.
struct TableRules {
  /// The most translations the program takes.
  int maxTranslations = 512;
  /// What a data row after the last translation taken is: a refusal (false), or a row
  /// that is only measured (true).
  bool laterRowsIgnored = false;
  /// Whether a table without a translation is refused.
  bool translationRequired = false;
  /// The longest row, measured as read with its comment; rows are read up to 255.
  int maxRowLength = 255;
  /// The most values on a data row.
  int maxValues = kMaxStringLength;
  /// Whether anything after the last value allowed, even a separator alone, makes a row
  /// of too many values (true), or only one value more does (false).
  bool restAfterLastValueIsTooMany = true;
  /// What separates the values of a data row.
  RowSeparators separators = RowSeparators::kBlankCommaTab;
  /// Whether a value that begins with "." is read with a "0" put before it.
  bool zeroBeforePoint = true;
  /// Whether every value of a row is checked for its form before any for its range
  /// (true), or each value for both in turn (false).
  bool formsBeforeRanges = true;
  /// Whether to warn, once, that only the first character of a from-string is used.
  bool warnAboutStrings = false;
  /// Where a row ends, for a table read from its bytes (an open DOS text has its own).
  RowEnds rowEnds = RowEnds::kDosText;
};

/// trline's rules: up to 512 translations.
inline constexpr TableRules kTrlineRules = {.maxTranslations = 512};

/// trbyte's: up to 256 translations, with the warning about strings.
inline constexpr TableRules kTrbyteRules = {.maxTranslations = 256, .warnAboutStrings = true};

/// trpipe's rules for its one translation: at most this many codes on a data row...
inline constexpr int kPipeMaxCodes = 127;
/// ...and at most this many characters on any row, comments included.
inline constexpr int kPipeMaxRowLength = 250;
/// So a row holds at most 125 codes, each of one character and a separator.
inline constexpr int kPipeMaxCodesInARow = (kPipeMaxRowLength + 1) / 2;

/// trpipe's: the first translation of the table, which must have one; every row measured.
inline constexpr TableRules kTrpipeRules = {
    .maxTranslations = 1,
    .laterRowsIgnored = true,
    .translationRequired = true,
    .maxRowLength = kPipeMaxRowLength,
    .maxValues = kPipeMaxCodes,
    .restAfterLastValueIsTooMany = false,
    .separators = RowSeparators::kControlCodesAndComma,
    .zeroBeforePoint = false,
    .formsBeforeRanges = false,
};

/// The translations in file order: entry i of both arrays is translation i + 1.
struct TranslationTable {
  int count = 0;
  std::array<TranslationString, 512> from;
  std::array<TranslationString, 512> to;
};

}  // namespace table
