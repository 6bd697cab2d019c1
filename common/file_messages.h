// The messages about a file that more than one part of the programs writes.
#pragma once

#include <string_view>

#include "common/messages.h"

namespace common {

/// "READING FILE " + name + " FAILED" and the DOS error number, each on its line: a text
/// file (a table, a source) that could not be read.
void WriteReadingFailed(const Messages& messages, std::string_view name, int code);

/// Writes why a file did not open, by its DOS error: 2 is `what` + name + " NOT FOUND"
/// ("FILE " for a source, "TRANSLATION TABLE " for a table), 3 "PATH " + its directory +
/// " NOT FOUND", 5 name + " IS A DIRECTORY", any other "FILE " + name + " IS NOT
/// AVAILABLE" and the number.
void WriteOpenFailure(const Messages& messages, std::string_view what, std::string_view name,
                      int code);

}  // namespace common
