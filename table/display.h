// Showing a loaded table (switch /s): each translation as its from-string and to-string,
// with the codes 0 to 32 shown by name; and showing where a value of a table is no number.
#pragma once

#include <array>
#include <string_view>

#include "common/messages.h"
#include "table/translation_table.h"

namespace table {

/// The names of the codes 0 to 32: "<NUL>" to "<US>", and "<SP>" for the blank.
extern const std::array<std::string_view, 33> ControlCodeNames;

/// Writes the table: an empty line, then per translation its from-string, its to-string
/// and an empty line, pausing before translations 7, 14, 21 and so on.
void ShowTable(const common::Messages& messages, const TranslationTable& table);

/// Writes the value on a line and, on the next, a caret under the character at
/// `position` (from 1), where it stops being a number.
void ShowValueWithCaret(const common::Messages& messages, std::string_view value, int position);

}  // namespace table
