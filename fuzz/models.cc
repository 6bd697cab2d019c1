/*
 * Works out by plain, direct steps what the real code should give, for the fuzz targets to
 * compare. One group of functions substitutes text in a line, byte by byte or in a stream. The
 * other reads table files: both readers take their rows from TextRows and their values from
 * ParseNumber, and collect the messages as text. After a refusal a reader sets ended and returns
 * with what it has gathered so far.
 */
#include "fuzz/models.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace models {
namespace {

constexpr size_t kLineCapacity = 255;
constexpr int kPlaceholder = -1;  // no byte has this value

std::string Line(const std::string& text) { return text + "\r\n"; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Above both bases, so one comparison with the base refuses non-digits and also letters in a
  // decimal number.
  return 99;
}

// Whether a text is the beginning of some number: a sign, a "$" and digits in their
// places, and the digits so far not above the limit (more digits only make it larger).
bool IsNumberPrefix(std::string_view text, bool* complete) {
  *complete = false;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // The sign stands before the "$": "-$1F" is a number, "$-1F" is not.
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  std::string_view digits = text.substr(i);
  for (char c : digits) {
    if (DigitValue(c) >= base) return false;
  }
  size_t firstSignificant = digits.find_first_not_of('0');
  std::string_view significant =
      firstSignificant == std::string_view::npos ? "" : digits.substr(firstSignificant);
  // At most ten decimal or eight hexadecimal digits go on, so the 64-bit value below cannot
  // overflow. Leading zeros are not counted.
  if (significant.size() > (base == 10 ? 10u : 8u)) return false;
  uint64_t value = 0;
  for (char c : significant) value = value * base + DigitValue(c);
  // The negative side reaches one further: -2147483648 passes, 2147483648 does not.
  if (value > (negative ? 2147483648u : 2147483647u)) return false;
  *complete = !digits.empty();
  return true;
}

// Every code up to 32 counts as blank, control codes included. The cast keeps codes from 128 up
// from comparing as negative.
std::string TrimTrailing(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
  return text;
}

std::string TrimLeading(std::string text) {
  size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) <= 32) ++n;
  return text.substr(n);
}

}  // namespace

// Tries every beginning of the text and puts the error just behind the longest one that could
// still become a number. "12x" gives position 3; "-" is a beginning without digits and gives 2; an
// empty text gives 1.
Number ParseNumber(std::string_view text) {
  Number result;
  bool complete = false;
  size_t longest = 0;
  for (size_t k = 1; k <= text.size(); ++k) {
    if (IsNumberPrefix(text.substr(0, k), &complete)) longest = k;
  }
  if (longest == text.size() && IsNumberPrefix(text, &complete) && complete) {
    int64_t value = 0;
    // The check has passed, so a sign or "$" can stand only in front, and at least one digit
    // follows.
    size_t i = text.find_first_not_of("+-$");
    bool negative = text.find('-') == 0;
    int base = text.find('$') != std::string_view::npos ? 16 : 10;
    for (; i < text.size(); ++i) value = value * base + DigitValue(text[i]);
    result.ok = true;
    result.value = static_cast<int32_t>(negative ? -value : value);
    return result;
  }
  result.errorPosition = static_cast<int>(longest) + 1;
  return result;
}

// Turns each match into a placeholder first and each placeholder into the to-string afterwards, so
// replacement text is not searched again: "aa" to "a" makes "aa" of "aaa". An empty from-string
// changes nothing.
std::string SubstituteInTwoPhases(std::string_view from, std::string_view to,
                                  std::string_view line, bool* cut) {
  if (cut) *cut = false;
  std::vector<int> text;
  for (unsigned char c : line) text.push_back(c);
  std::vector<int> pattern;
  for (unsigned char c : from) pattern.push_back(c);
  auto find = [&]() -> std::vector<int>::iterator {
    if (pattern.empty()) return text.end();
    // A placeholder matches no pattern, so its two sides cannot join into a new match: "ab" is
    // found once in "aabb".
    return std::search(text.begin(), text.end(), pattern.begin(), pattern.end());
  };
  for (auto p = find(); p != text.end(); p = find()) {
    p = text.erase(p, p + static_cast<std::ptrdiff_t>(pattern.size()));
    text.insert(p, kPlaceholder);
  }
  for (auto p = std::find(text.begin(), text.end(), kPlaceholder); p != text.end();
       p = std::find(text.begin(), text.end(), kPlaceholder)) {
    p = text.erase(p);
    // insert returns the new element's place; the + 1 keeps the to-string in order.
    for (unsigned char c : to) p = text.insert(p, c) + 1;
    // Cutting after each replacement also drops placeholders pushed past the end. With 255 of them
    // and "xy" as the to-string, the result is 127 pairs and one "x".
    if (text.size() > kLineCapacity) {
      text.resize(kLineCapacity);
      if (cut) *cut = true;
    }
  }
  std::string result;
  for (int c : text) result += static_cast<char>(c);
  return result;
}

// Each pair works on the result of the one before, so "a" to "b" followed by "b" to "c" turns "a"
// into "c".
std::string TranslateLine(const Pairs& table, std::string_view line, bool* cut) {
  if (cut) *cut = false;
  std::string result(line);
  for (const auto& [from, to] : table) {
    bool thisCut = false;
    result = SubstituteInTwoPhases(from, to, result, &thisCut);
    if (cut && thisCut) *cut = true;
  }
  return result;
}

std::string ScanBytes(const Pairs& table, std::string_view source) {
  // The scan gives a byte value the same output every time, so it runs once per value.
  std::array<std::optional<std::string>, 256> scanned;
  std::string out;
  for (char b : source) {
    std::optional<std::string>& piece = scanned[static_cast<unsigned char>(b)];
    if (!piece) {
      piece = std::string(1, b);
      for (const auto& [from, to] : table) {
        // Only the first character of a from-string counts, and the scan goes on after a match, so
        // the last matching pair wins. The output is not looked up again.
        if (!from.empty() && from[0] == b) piece = to;
      }
    }
    out += *piece;
  }
  return out;
}

// Holds a partial match in pending until it is complete or broken. A broken match is not searched
// for a later start: with "aab" as the from-codes, "aaab" comes out unchanged.
std::string SubstituteStreamBySteps(const std::vector<int>& from, const std::vector<int>& to,
                                    std::string_view input) {
  const int count = static_cast<int>(from.size());
  std::string out, pending;
  int matched = 0;
  auto code = [&](int i) { return static_cast<char>(from[i]); };
  for (char c : input) {
    // With no from-codes this is false from the start, and each character is copied and followed
    // by the to-codes.
    if (count > matched) {
      if (c == code(matched)) {
        pending += c;
        ++matched;
      } else if (c == code(0)) {
        // The character that breaks the match may begin a new one, so it is held back and only the
        // older ones go out.
        out += pending;
        pending = std::string(1, c);
        matched = 1;
      } else {
        matched = 0;
      }
    }
    if (matched == 0) {
      out += pending;
      pending.clear();
      out += c;
    }
    if (matched == count) {
      for (int t : to) {
        // -1 writes nothing, so a to-list of -1 alone deletes the match.
        if (t != -1) out += static_cast<char>(t);
      }
      pending.clear();
      matched = 0;
    }
  }
  return out + pending;
}

// The text ends before the first code 26, and a row ends at a CR with or without an LF. An LF
// without a CR stays in its row. A final CR opens no further row: "a\r\n" is one row.
std::vector<std::string> TextRows(std::string_view file) {
  std::string_view text = file.substr(0, file.find('\x1a'));
  std::vector<std::string> rows;
  size_t i = 0;
  while (i < text.size()) {
    size_t cr = text.find('\r', i);
    std::string_view row = text.substr(i, cr == std::string_view::npos ? cr : cr - i);
    rows.emplace_back(row.substr(0, kLineCapacity));
    if (cr == std::string_view::npos) break;
    i = cr + 1;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return rows;
}

// Comments and empty rows are dropped first, so they may stand between a from-row and its to-row.
LoadedTable LoadTable(std::string_view file, std::string_view name, int maxTranslations,
                      bool warnAboutStrings) {
  LoadedTable result;
  const std::string table(name);
  auto refuse = [&](const std::string& lines) {
    result.messages += lines;
    result.ended = true;
  };

  std::vector<std::string> dataRows;
  for (const std::string& read : TextRows(file)) {
    std::string row = TrimLeading(TrimTrailing(read));
    if (!row.empty() && row[0] == '!') continue;
    if (size_t bang = row.find('!'); bang != std::string::npos) {
      row = TrimTrailing(row.substr(0, bang));
    }
    if (!row.empty()) dataRows.push_back(row);
  }

  // The values of a data row by the scanner's steps: positions from 1, the end mark 0
  // behind the last character; false after the refusal.
  auto values = [&](const std::string& row, std::vector<int32_t>* numbers) {
    const size_t length = row.size();
    auto at = [&](size_t i) { return i <= length ? row[i - 1] : '\0'; };
    auto isSeparator = [&](size_t i) {
      return at(i) == ' ' || at(i) == ',' || at(i) == '\t' || at(i) == '\0';
    };
    std::vector<std::string> texts;
    for (size_t p = 0;;) {
      // Tested before the next item is looked for: 25 items pass when the last one ends the row,
      // but a comma behind it brings the refusal.
      if (texts.size() == 25) {
        refuse(Line("OVER 25 ITEMS ON A ROW IN " + table));
        return false;
      }
      size_t i = p;
      bool rowEnded = false;
      do {
        ++i;
        if (at(i) == '\0') rowEnded = true;
      } while (!rowEnded && (at(i) == ' ' || at(i) == ',' || at(i) == '\t'));
      if (rowEnded) break;
      const size_t start = i;
      do {
        ++i;
      } while (!isSeparator(i));
      texts.push_back(row.substr(start - 1, i - start));
      p = i;
      if (p >= length + 1) break;
    }
    for (std::string text : texts) {
      // The added 0 shows in the report: ".5" is written as "0.5" with the mark under the point.
      if (text[0] == '.') text = ("0" + text).substr(0, kLineCapacity);
      Number number = ParseNumber(text);
      if (!number.ok) {
        refuse(Line("ERROR IN VALUE IN FILE " + table) + Line(text) +
               Line(std::string(number.errorPosition - 1, ' ') + "^"));
        return false;
      }
      numbers->push_back(number.value);
    }
    return true;
  };

  bool warned = false;
  size_t next = 0;
  while (next < dataRows.size()) {
    // Reached only while a row is waiting, so exactly maxTranslations pairs are accepted.
    if (static_cast<int>(result.pairs.size()) == maxTranslations) {
      refuse(Line("MORE THAN " + std::to_string(maxTranslations) + " TRANSLATIONS IN " + table));
      return result;
    }
    std::vector<int32_t> numbers;
    if (!values(dataRows[next++], &numbers)) return result;
    std::string from;
    for (int32_t n : numbers) {
      if (n < 0 || n > 255) {
        refuse(Line("ILLEGAL VALUE " + std::to_string(n) + " IN " + table));
        return result;
      }
      from += static_cast<char>(n);
    }
    if (warnAboutStrings && numbers.size() > 1 && !warned) {
      result.messages +=
          Line("WARNING: Strings cannot be filtered with TRBYTE, only characters, even") +
          Line("though characters can be converted into strings. Thus only the first") +
          Line("character(s) of your from-string(s) will be used in filtering.") + Line("");
      warned = true;
    }
    // Comes after the from-row's own checks, so a bad value in a last, unpaired row is reported
    // instead of the missing partner.
    if (next == dataRows.size()) {
      refuse(Line("UNPAIRED TRANSLATION IN " + table));
      return result;
    }
    numbers.clear();
    if (!values(dataRows[next++], &numbers)) return result;
    std::string to;
    for (int32_t n : numbers) {
      if (n < -1 || n > 255) {
        refuse(Line("ILLEGAL VALUE " + std::to_string(n) + " IN " + table));
        return result;
      }
      if (n >= 0) to += static_cast<char>(n);
    }
    result.pairs.emplace_back(from, to);
  }
  return result;
}

// The first two data rows are the from-codes and the to-codes. Later rows are still checked for
// their length but otherwise skipped.
SingleTranslation ReadSingleTranslation(std::string_view file, std::string_view name) {
  SingleTranslation result;
  const std::string table(name);
  auto refuse = [&](const std::string& lines) {
    result.messages += lines + "\a";
    result.ended = true;
    return result;
  };
  int dataRows = 0;
  for (const std::string& read : TextRows(file)) {
    // Measures the row as read, with its blanks and comment.
    if (read.size() > 250) return refuse(Line(read) + Line("A ROW IN " + table + "EXCEEDS 250 CHARACTERS"));
    std::string row = TrimLeading(TrimTrailing(read.substr(0, read.find('!'))));
    if (row.empty()) continue;
    if (++dataRows > 2) continue;
    std::vector<std::string> items;
    std::string item;
    // The added blank closes the last item.
    for (char c : row + ' ') {
      if (static_cast<unsigned char>(c) <= 32 || c == ',') {
        if (!item.empty()) items.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    if (items.size() > 127) {
      return refuse(Line(read) + Line("OVER 127 ITEMS ON A ROW IN " + table));
    }
    std::vector<int>& codes = dataRows == 1 ? result.from : result.to;
    for (const std::string& text : items) {
      Number number = ParseNumber(text);
      const std::string heading = Line(read) + Line("ERROR IN TRANSLATION TABLE FILE " + table) + Line(text);
      if (!number.ok) {
        return refuse(heading + Line(std::string(number.errorPosition - 1, ' ') + "^"));
      }
      if (dataRows == 1 && (number.value < 0 || number.value > 255)) {
        return refuse(heading + Line("From-translation value out of its range [0..255]"));
      }
      if (dataRows == 2 && (number.value < -1 || number.value > 255)) {
        return refuse(heading + Line("To-translation value out of its range [-1..255]"));
      }
      codes.push_back(number.value);
    }
  }
  if (dataRows < 2) return refuse(Line("INSUFFICIENT DATA IN " + table) + Line("A ROW MISSING?"));
  return result;
}

}  // namespace models
