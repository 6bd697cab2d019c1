// Settling which file is the translation table of trline and trbyte.
#pragma once

#include <string_view>

#include "common/messages.h"
#include "platform/short_string.h"

namespace filter {

/// Takes the default name when none is given, refuses unusable names and files with
/// their messages (ending the run), and leaves the name as its full lower-case path.
void CheckTableFile(const common::Messages& messages, platform::String255* name,
                    std::string_view defaultName);

}  // namespace filter
