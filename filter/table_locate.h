// Settling which file is the translation table of trline and trbyte.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "filter/command_line.h"

namespace filter {

/// Takes the default name (bound then, in the working directory) when none is given,
/// refuses unusable names and files with their messages (ending the run), and leaves the
/// name as its full lower-case path.
void CheckTableFile(const common::Messages& messages, NamedFile* table,
                    std::string_view defaultName);

}  // namespace filter
