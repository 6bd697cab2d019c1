// Trimming table rows: characters with codes 0 to 32 go from either end.
#pragma once

#include "platform/short_string.h"

namespace table {

/// The string without its trailing characters of code 0 to 32.
platform::String255 TrimTrailing(platform::String255 text);

/// The string without its leading characters of code 0 to 32.
platform::String255 TrimLeading(platform::String255 text);

}  // namespace table
