// The command line of the two file filters: up to three names and the switches
// /f /k /m /n /p /s in any position and letter case.
#pragma once

#include <span>
#include <string_view>

#include "common/messages.h"
#include "platform/bound_file.h"
#include "platform/short_string.h"

namespace filter {

/// The switches of trline and trbyte.
struct FilterSwitches {
  bool force = false;
  bool keepDate = false;
  bool more = false;
  bool noCrt = false;
  bool pause = false;
  bool show = false;
};

/// A switch: its letter after "/" (in either case), the setting it turns on, and what
/// it does. Both programs take every one; trbyte, whose console is no destination,
/// takes /m and /n and does nothing with them.
struct SwitchDefinition {
  char letter;
  bool FilterSwitches::*setting;
  std::string_view meaning;
};

/// The switches of trline and trbyte, in the order their usage lists them.
inline constexpr SwitchDefinition kFilterSwitches[] = {
    {'f', &FilterSwitches::force, "overwrite an existing destination without asking"},
    {'k', &FilterSwitches::keepDate, "the destination gets the source's date stamp"},
    {'m', &FilterSwitches::more, "pause after every screen of console output"},
    {'n', &FilterSwitches::noCrt, "console output through standard output"},
    {'p', &FilterSwitches::pause, "pause for a disk change"},
    {'s', &FilterSwitches::show, "show the table instead of translating"},
};

/// How the translated text reaches the console, the one output the switches shape.
struct ConsoleOutput {
  /// /m: a pause after every screenful.
  bool paged = false;
  /// /n: through standard output with the messages, not straight to the console.
  bool throughStandardOutput = false;
};

/// A file of the run: its name as the messages show it (as typed, and once checked its
/// full lower-case path), and the host file it was bound to when the run met it.
struct NamedFile {
  /// The name as typed, bound to its host file now.
  static NamedFile Bind(std::string_view typed);

  platform::String255 name;
  platform::BoundFile file;
};

/// The first three parameters that do not begin with "/": source, destination, table.
struct FilterNames {
  NamedFile source;
  NamedFile destination;
  NamedFile table;
};

/// Takes the names from the parameters, each bound to its host file as typed; missing
/// ones stay empty.
FilterNames SplitParameters(std::span<char* const> params);

/// Reads the switches. The first invalid one writes an empty line, "Invalid parameter "
/// with the parameter as typed, an empty line and the usage lines, and ends the run.
FilterSwitches ParseSwitches(const common::Messages& messages, std::span<char* const> params,
                             void (*showUsage)(const common::Messages&));

}  // namespace filter
