// trpipe's one translation: finding the table file, reading the from-string and the
// to-string from its first two data rows, and showing them for /s.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/bound_file.h"
#include "platform/short_string.h"
#include "trpipe/code_string.h"

namespace trpipe {

/// Settles the table: an empty name becomes the first "trpipe.xlt" in the current
/// directory or along PATH, bound where it was found; a name given is bound to its host
/// file. Replaces the name by its full lower-case path, or writes the refusal (a device
/// name, a file that does not open, no default table) and ends the run.
void LocateTable(const common::Messages& console, platform::String255* name,
                 platform::BoundFile* file);

/// Fills from and to from the first two data rows of the bound table, named `name` in
/// the messages, read under trpipe's rules: every other row is only measured. A refusal
/// writes its lines, beeps and ends the run.
void ReadSingleTranslation(const common::Messages& console, std::string_view name,
                           const platform::BoundFile& file, CodeString* from, CodeString* to);

/// Writes the codes as numbers on standard output, each on a line with one blank behind,
/// then one console line of the codes as characters, with -1 to 32 shown by name.
void ShowCodeString(const common::Messages& numbers, const common::Messages& console,
                    const CodeString& codes);

}  // namespace trpipe
