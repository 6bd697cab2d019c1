// Showing a loaded table (switch /s): each translation as its from-string and to-string,
// with the codes 0 to 32 shown by name.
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

}  // namespace table
