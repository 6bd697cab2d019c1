// The one reader of the table format, for every program that reads a table: rows of a
// DOS text, "!" starting a comment, data rows of values that pair up as a from-row and
// its to-row, all under the rules of the program that reads. It gives what it read, or
// the first thing that is wrong and where, as data: it writes nothing and never ends the
// run, so that each program words its findings in its own way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/short_string.h"
#include "platform/text_in.h"
#include "table/translation_table.h"

namespace table {

/// The codes of a data row in row order: 0 to 255, and -1 (nothing) on a to-row.
using Codes = std::vector<int16_t>;

/// One translation as read: its from-row and its to-row.
struct CodePair {
  Codes from;
  Codes to;
  bool operator==(const CodePair&) const = default;
};

/// The rule that a table breaks.
enum class TableProblem {
  /// A row could not be read.
  kReadFailed,
  /// A row longer than the rules allow.
  kRowTooLong,
  /// A data row that would begin a translation beyond the most the rules take.
  kTooManyTranslations,
  /// A data row of more values than the rules allow.
  kTooManyValues,
  /// A value that is no number.
  kBadNumber,
  /// A number outside 0 to 255 on a from-row, or outside -1 to 255 on a to-row.
  kOutOfRange,
  /// A from-row after which the text ends.
  kUnpaired,
  /// A table without a data row, where the rules require a translation.
  kNoTranslation,
};

/// What is wrong with a table, and where.
struct TableFinding {
  TableProblem problem = TableProblem::kReadFailed;
  /// The row the finding is about, counted from 1 in the text (the one that could not be
  /// read, for kReadFailed); 0 for kNoTranslation.
  int64_t rowNumber = 0;
  /// That row as read, its comment included; empty for kReadFailed and kNoTranslation.
  platform::String255 row{};
  /// True when the row is a to-row (for the findings in a data row).
  bool toRow = false;
  /// kBadNumber and kOutOfRange: the value as converted (with the "0" put before a ".").
  platform::String255 value{};
  /// kBadNumber and kOutOfRange: where the value begins in the row, from 1.
  int column = 0;
  /// kBadNumber: where the caret stands, the first character of the value not taken
  /// (from 1; one past its end when it ends too early).
  int position = 0;
  /// kOutOfRange: the number.
  int32_t number = 0;
  /// kReadFailed: the I/O result.
  int ioResult = 0;
  bool operator==(const TableFinding&) const = default;
};

/// A table as read.
struct TableContents {
  /// The translations in file order, up to the finding. After a finding in a to-row, and
  /// for kUnpaired, the last one holds its from-row only.
  std::vector<CodePair> translations;
  /// The first rule broken, rows in file order and the values of a row in row order;
  /// none when the table is good.
  std::optional<TableFinding> finding;
};

/// Reads the open text to its end under the rules, or up to the first finding; the text
/// stays open.
TableContents ReadTable(platform::TextIn& text, const TableRules& rules);

/// Reads the bytes of a table file as ReadTable reads the file, with the rows ending as
/// the rules say.
TableContents ReadTable(std::string_view bytes, const TableRules& rules);

/// The translations read, as the engines take them (a to-code of -1 adds nothing); the
/// rules have kept them within the table's bounds.
void StoreTable(const TableContents& contents, TranslationTable* table);

/// Splits a data row into its values by the rules' separators. Returns false when the row
/// has too many values; *values then holds those allowed.
bool SplitRowValues(std::string_view row, const TableRules& rules,
                    std::vector<std::string_view>* values);

}  // namespace table
