// The translation table file: rows of character codes, a from-row followed by its
// to-row, "!" starting a comment. The loader turns such a file into a TranslationTable
// and ends the run at the first row that breaks the format, naming the problem.
#pragma once

#include <span>
#include <string_view>

#include "common/messages.h"
#include "platform/short_string.h"
#include "platform/text_in.h"
#include "table/translation_table.h"

namespace table {

/// Loads the named table (a full lower-case path) under the program's rules; every
/// format error writes its message and ends the run.
void LoadTranslationTable(const common::Messages& messages, std::string_view name,
                          const TableRules& rules, TranslationTable* table);

/// Opens a text file for reading through the caller's 4096-byte buffer under the I/O
/// check, and returns its date stamp (0 when it cannot be read).
uint32_t OpenTextForReading(platform::TextIn* stream, std::string_view name,
                            std::span<char> buffer);

/// The values of one data row, as the loader splits it.
struct RowValues {
  int count = 0;
  std::array<platform::String255, kMaxStringLength> texts;
};

/// Reads the next data row (trimmed, comment cut off); false when none is left. A read
/// failure writes its message and ends the run.
bool ReadTableRow(const common::Messages& messages, platform::TextIn& stream,
                  std::string_view name, platform::String255* row);

/// Splits a data row at blanks, commas and tabs; a byte 0 ends the row where a value
/// could begin. False after the too-many-values message.
bool SplitRowValues(const common::Messages& messages, std::string_view name,
                    platform::String255 row, RowValues* values);

/// Converts the value texts to numbers; false after the error display of the first one
/// that does not convert (a text beginning with "." is shown with a "0" before it).
bool ConvertRowValues(const common::Messages& messages, std::string_view name,
                      RowValues& values, std::array<int32_t, kMaxStringLength>* numbers);

}  // namespace table
