// Where a text in a buffer can be taken many lines at once: the lines that end with CR
// LF inside it and are short enough that no check of a single line can stop the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace trline {

/// The length of the longest start of `text` made of whole lines, each of at most
/// `longest` characters and ended by CR LF; *lines is set to their number. A lone CR,
/// a longer line, or a line that the text does not end, ends the start.
size_t WholeLines(std::string_view text, int longest, int64_t* lines);

/// One way to find them.
using WholeLinesFinder = size_t (*)(std::string_view text, int longest, int64_t* lines);
/// Every way this processor runs, the one for any processor first; WholeLines takes the last.
std::vector<WholeLinesFinder> WholeLinesFinders();

}  // namespace trline
