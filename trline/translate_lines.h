// trline's engine: the source read line by line, every translation applied to every
// line, the result written line by line to a file, a device or the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/messages.h"
#include "table/translation_table.h"

namespace trline {

/// What the engine needs from the command line.
struct LineSettings {
  bool destinationIsFile = true;
  bool directScreen = true;  // console output to the console, not standard output (/n)
  bool more = false;         // pause after every 24 console lines (/m)
  bool keepDate = false;     // give the destination the source's stamp (/k)
};

/// Translates the source into the destination and returns the number of lines written;
/// every failure writes its message and ends the run.
int64_t TranslateLines(const common::Messages& messages, std::string_view source,
                       std::string_view destination, const table::TranslationTable& table,
                       const LineSettings& settings);

}  // namespace trline
