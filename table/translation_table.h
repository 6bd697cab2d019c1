// The loaded translation table, shared by trline and trbyte.
#pragma once

#include <array>

#include "platform/short_string.h"

namespace table {

/// At most this many values on a data row, and characters in a translation string.
inline constexpr int kMaxStringLength = 25;

/// A from-string or to-string.
using TranslationString = platform::ShortString<kMaxStringLength>;

/// The limits and habits of the program that loads a table.
struct TableRules {
  /// The most translations the program takes.
  int maxTranslations;
  /// Whether to warn, once, that only the first character of a from-string is used.
  bool warnAboutStrings;
};

inline constexpr TableRules kTrlineRules = {512, false};
inline constexpr TableRules kTrbyteRules = {256, true};

/// trpipe's rules for its one translation: at most this many codes on a data row...
inline constexpr int kPipeMaxCodes = 127;
/// ...and at most this many characters on any row, comments included.
inline constexpr int kPipeMaxRowLength = 250;
/// So a row holds at most 125 codes, each of one character and a separator.
inline constexpr int kPipeMaxCodesInARow = (kPipeMaxRowLength + 1) / 2;

/// The translations in file order: entry i of both arrays is translation i + 1.
struct TranslationTable {
  int count = 0;
  std::array<TranslationString, 512> from;
  std::array<TranslationString, 512> to;
};

}  // namespace table
