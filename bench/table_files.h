// The table files of the benchmark: written for trline and sed, and read back as xltgen
// writes them.
#pragma once

#include <string>
#include <string_view>

#include "bench/text.h"

namespace bench {

/// A table row of decimal codes with its CR LF; an empty string is -1.
std::string Row(std::string_view bytes);
/// Writes dir/name: a comment with the title, then a from-row and a to-row per translation.
void WriteTable(const std::string& dir, const std::string& name, const std::string& title,
                const Translations& table);
/// Writes dir/name: one s///g of sed for each translation, in table order.
void WriteSedScript(const std::string& dir, const std::string& name, const Translations& table);
/// The translations of a table file: rows of decimal codes, -1 for nothing, "!" starting a
/// comment; fails the benchmark when a from-row has no to-row.
Translations ReadTable(const std::string& path);

}  // namespace bench
