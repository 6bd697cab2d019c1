// Plain models of the engines, the table readers and the number conversion: each one
// carries out the documented steps literally, with std types only and no care for speed,
// so that the fuzzers and the unit tests can hold the real code against it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace models {

/// Translations in table order: from-string, to-string.
using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The outcome of a number conversion.
struct Number {
  bool ok = false;
  int32_t value = 0;
  /// On failure, the position (from 1) of the first character not taken.
  int errorPosition = 0;
};

/// An optional sign, then decimal digits or "$" and hexadecimal digits, within the signed
/// 32-bit range. A text that ends before a number is complete fails one past its end; a
/// number that grows too large fails at the digit that made it so.
Number ParseNumber(std::string_view text);

/// trline's Substitute in its two phases: every occurrence of from (searched again from
/// the start each time) becomes a placeholder, then every placeholder becomes to, the
/// line cut to 255 after each insertion. The placeholder lies outside the byte values,
/// so the model holds for to-strings with the byte 0 as well. *cut, when given, tells
/// whether an insertion made the line longer than 255, so that it was cut.
std::string SubstituteInTwoPhases(std::string_view from, std::string_view to,
                                  std::string_view line, bool* cut = nullptr);

/// Every translation of the table applied to the line in table order; *cut, when given,
/// tells whether any of them cut the line.
std::string TranslateLine(const Pairs& table, std::string_view line, bool* cut = nullptr);

/// trbyte's rule as a scan of the whole table for every byte: the last entry whose
/// from-string begins with the byte gives the output; an empty from-string matches nothing.
std::string ScanBytes(const Pairs& table, std::string_view source);

/// trpipe's stream substitution by its numbered steps, one byte at a time, holding the
/// bytes of the partial match. A to-code of -1 writes nothing.
std::string SubstituteStreamBySteps(const std::vector<int>& from, const std::vector<int>& to,
                                    std::string_view input);

/// The rows of a DOS text: a row ends at CR (an LF right after it belongs to the row end),
/// the text ends at its first Ctrl-Z, and of a longer row the first 255 bytes are kept.
std::vector<std::string> TextRows(std::string_view file);

/// What loading a translation table gives: the table, or the end of the run with the
/// messages written (each line ended with CR LF).
struct LoadedTable {
  bool ended = false;
  std::string messages;
  Pairs pairs;
};

/// The trline and trbyte loader of a table file, named `name` in its messages.
LoadedTable LoadTable(std::string_view file, std::string_view name, int maxTranslations,
                      bool warnAboutStrings);

/// What trpipe reads from a table: its one translation, or the end of the run with the
/// messages (and beep) written.
struct SingleTranslation {
  bool ended = false;
  std::string messages;
  std::vector<int> from, to;
};

/// trpipe's reader of the first two data rows of a table file named `name`.
SingleTranslation ReadSingleTranslation(std::string_view file, std::string_view name);

}  // namespace models
