// trpipe's command line: an optional table name and the switch /s, in any order, and the
// two tests of whether standard input and standard output are redirected.
#pragma once

#include <span>

#include "common/messages.h"
#include "platform/short_string.h"

namespace trpipe {

/// Returns true when /s (any case) is among the parameters. The first other parameter
/// that begins with "/" is refused with "Invalid switch ", the usage and a beep, and the
/// run ends.
bool ParsePipeSwitches(const common::Messages& console,
                       std::span<const platform::String255> parameters);

/// Returns the first parameter that does not begin with "/", or empty.
platform::String255 FindTableParameter(std::span<const platform::String255> parameters);

/// Returns true when standard input is not the console. When the handle gives no device
/// information (it is closed), writes the failure (naming the old test, PIPEDIFN) and
/// ends the run.
bool StandardInputRedirected(const common::Messages& console);

/// Returns true when standard output is not the console; a closed handle ends the run
/// as for standard input (naming PIPEDOFN).
bool StandardOutputRedirected(const common::Messages& console);

}  // namespace trpipe
