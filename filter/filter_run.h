// The run of a file filter, trline or trbyte, from its command line to its closing line:
// the table located, loaded and perhaps shown, the source and the destination checked,
// the files opened for the program's translation, the work file copied back over the
// source, the report.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/messages.h"
#include "filter/translation_run.h"
#include "table/translation_table.h"

namespace filter {

/// What tells the two file filters apart.
struct FilterProgram {
  std::string_view title;
  std::string_view version;
  std::string_view date;
  std::string_view defaultTable;
  table::TableRules rules;
  void (*showUsage)(const common::Messages&);
  void (*showShortUsage)(const common::Messages&);
  void (*showHelp)(const common::Messages&);
  /// trline's way: the source must pass the text check (and, to be rewritten in place, end
  /// at its end-of-file mark), the report counts rows. Otherwise trbyte's: any bytes,
  /// and a report of the source and the result.
  bool text;
  /// Why the console cannot be the source: "THE TEXT MUST BE TAKEN FROM A DISKFILE".
  std::string_view consoleSourceRefusal;
  /// Why it cannot be the destination, or empty where it can.
  std::string_view consoleDestinationRefusal;
  /// Whether a date stamp that /k cannot set is the run-time error stop.
  bool stampFailureStops;
  /// Translates the source into the destination, closes both and returns the rows
  /// written; every failure writes its message and ends the run.
  int64_t (*translate)(TranslationRun& translation);
};

/// Runs the program with its command line; every end of the run is an EndRun or a
/// run-time error stop.
void RunFileFilter(const FilterProgram& program, int argc, char** argv);

}  // namespace filter
