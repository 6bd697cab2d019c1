// The opening of a trline or trbyte run, the same in both programs: banner, help,
// names and switches, the table checked, loaded and (with /s) shown, the duplicate-name
// check, the disk-change pause and the source check.
#pragma once

#include <span>
#include <string_view>

#include "filter/command_line.h"
#include "common/messages.h"
#include "table/translation_table.h"

namespace filter {

/// What tells the two file filters apart at the start of a run.
struct FilterProgram {
  std::string_view title;
  std::string_view version;
  std::string_view date;
  std::string_view defaultTable;
  table::TableRules rules;
  void (*showUsage)(const common::Messages&);
  void (*showShortUsage)(const common::Messages&);
  void (*showHelp)(const common::Messages&);
  /// The source check (the text test or none).
  void (*checkSource)(const common::Messages&, platform::String255*, bool*);
  /// Why the console cannot be the source: "THE TEXT MUST BE TAKEN FROM A DISKFILE".
  std::string_view consoleSourceRefusal;
};

/// The names and switches of a run that goes on to its source check.
struct FilterStart {
  filter::FilterNames names;
  filter::FilterSwitches switches;
};

/// Runs the opening steps; ends the run after usage, help, a refusal or the /s display.
/// On return the table is loaded and the table and source names are full lower-case
/// paths (a device source as typed).
FilterStart StartFilterRun(const common::Messages& messages, std::span<char* const> params,
                           const FilterProgram& program, table::TranslationTable* table);

}  // namespace filter
