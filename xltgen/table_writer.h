// The text of a table file: a comment header, then a from-row and a to-row for each
// translation, every row ended by CR LF as the programs read rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xltgen/translation.h"

namespace xltgen {

/// The longest row that every program reads whole (trpipe refuses longer ones).
inline constexpr size_t kMaxRowLength = 250;

/// The table file: the header sentences wrapped into "!" comment rows, the command line
/// on one row of its own after "! Made by: " (so a script can run it again), then the
/// translations, each from-row carrying its note as a comment. Throws a Failure when a
/// row would be longer than kMaxRowLength.
std::string WriteTable(const std::vector<std::string>& header, std::string_view commandLine,
                       const std::vector<Translation>& translations);

}  // namespace xltgen
