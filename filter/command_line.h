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
  bool force = false;     // /f: overwrite without asking
  bool keepDate = false;  // /k: the destination gets the source's date stamp
  bool more = false;      // /m: pause after every screen of console output
  bool noCrt = false;     // /n: console output through standard output
  bool pause = false;     // /p: pause for a disk change
  bool show = false;      // /s: show the table instead of translating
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
