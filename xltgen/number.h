// Numbers on the command lines of xltgen and xlt, written as a person writes a
// character code: decimal, 0x hexadecimal or $ hexadecimal.
#pragma once

#include <optional>
#include <string_view>

namespace xltgen {

/// The number the whole text spells, or nothing.
std::optional<int> ParseNumber(std::string_view text);

}  // namespace xltgen
