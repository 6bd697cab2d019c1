// The messages about a file that more than one part of the programs writes.
#pragma once

#include <string_view>

#include "common/messages.h"

namespace common {

/// "READING FILE " + name + " FAILED" and the DOS error number, each on its line: a text
/// file (a table, a source) that could not be read.
void WriteReadingFailed(const Messages& messages, std::string_view name, int code);

}  // namespace common
