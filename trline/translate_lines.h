// trline's engine: the source read line by line, every translation applied to every
// line, the result written line by line to a file, a device or the console.
#pragma once

#include <cstdint>

#include "filter/translation_run.h"

namespace trline {

/// Translates the source into the destination, closes both and returns the number of
/// lines written; every failure writes its message and ends the run (a destination file
/// discarded where the failure calls for it).
int64_t TranslateLines(filter::TranslationRun& translation);

}  // namespace trline
