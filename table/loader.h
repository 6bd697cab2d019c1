// The translation table file of trline and trbyte: rows of character codes, a from-row
// followed by its to-row, "!" starting a comment. The loader turns such a file into a
// TranslationTable and ends the run at the first row that breaks the format, naming the
// problem in the words of the two programs.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/bound_file.h"
#include "table/translation_table.h"

namespace table {

/// Loads the bound table, named in the messages by `name` (a full lower-case path), under
/// the program's rules; every format error writes its message and ends the run.
void LoadTranslationTable(const common::Messages& messages, std::string_view name,
                          const platform::BoundFile& file, const TableRules& rules,
                          TranslationTable* table);

}  // namespace table
