// trbyte's usage and help texts.
#pragma once

#include "common/messages.h"

namespace trbyte {

/// The three usage lines.
void ShowUsage(const common::Messages& messages);

/// An empty line, the usage, an empty line and "   or: TRBYTE ? for instructions".
void ShowShortUsage(const common::Messages& messages);

/// The full help text; its last line has no line end.
void ShowHelp(const common::Messages& messages);

}  // namespace trbyte
