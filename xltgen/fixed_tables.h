// The tables that need no character sets: line ends and tabs.
#pragma once

#include <vector>

#include "xltgen/options.h"
#include "xltgen/translation.h"

namespace xltgen {

/// LF becomes CR LF. Throws a Failure for trline, which writes CR LF itself.
Table LfToCrlfTable(const std::vector<Program>& programs);

/// CR LF becomes LF (trpipe); for trbyte, which matches single bytes, every CR goes.
/// Throws a Failure for trline and for trbyte together with trpipe.
Table CrlfToLfTable(const std::vector<Program>& programs);

/// Every tab becomes the given number of blanks.
Table TabsTable(int blanks);

}  // namespace xltgen
