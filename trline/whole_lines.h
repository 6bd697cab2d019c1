// Where a text in a buffer can be taken many lines at once: the lines that end with CR
// LF inside it and are short enough that no check of a single line can stop the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vector_paths.h"

namespace trline {

/// Finds the length of the longest start of `text` made of whole lines, each of at most
/// `longest` characters and ended by CR LF, and sets *lines to their number. A lone CR, a
/// longer line, or a line that the text does not end, ends the start.
using WholeLinesFinder = size_t (*)(std::string_view text, int longest, int64_t* lines);

/// The finder on the path: byte by byte, 64 bytes at a time in 16-byte vectors (also on
/// kBy32), or by the masks of kByShuffles.
WholeLinesFinder WholeLinesFinderFor(platform::Path path);

}  // namespace trline
