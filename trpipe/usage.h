// The usage and help texts of trpipe, written on the console message stream.
#pragma once

#include "common/messages.h"

namespace trpipe {

/// Writes the six usage lines, with their pointers from the table name and the switch.
void ShowPipeUsage(const common::Messages& console);

/// Writes the usage followed by the help text.
void ShowPipeHelp(const common::Messages& console);

}  // namespace trpipe
