// A table of -T: found, read whole, and turned into the stages of the mode it applies
// in, under the checks of the DOS programs' loader; what is wrong is worded for xlt.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/reader.h"
#include "xlt/options.h"
#include "xlt/stages.h"

namespace xlt {

/// A table that cannot be used: the lines of the message, without "xlt: " before the
/// first.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A table file as read.
struct TableFile {
  /// The name as given, for the messages.
  std::string name;
  std::string bytes;
  /// The programs its header says it is for ("! Translation table for trline and
  /// trbyte"), in their order there.
  std::vector<std::string> programs;
  /// The character sets it converts between, where its header says so ("! It converts
  /// text from UTF-8 to CP437"); empty otherwise.
  std::string convertsFrom;
  std::string convertsTo;
};

/// Finds the table by its name among the directories and reads it; throws TableError.
TableFile ReadTableFile(const std::string& name, const std::vector<std::string>& directories);

/// The mode the table applies in: the one asked for, else the one its header names
/// (the byte mode where it names trbyte, which gives what trline gives with such a
/// table, only faster), else lines.
Mode ModeOf(const TableFile& table, Mode asked);

/// The rules a table is read under in a mode: those of trline, trbyte or trpipe (with
/// as many translations as trline takes), with rows that end at LF or CR LF.
table::TableRules RulesOf(Mode mode);

/// The message of a finding about the table: "NAME:ROW: what", then the row and a caret
/// under the value, where the finding is in one.
std::string FindingText(std::string_view name, const table::TableFinding& finding,
                        const table::TableRules& rules);

/// The stages of the table in the mode, appended to *stages; throws TableError. A table
/// in byte mode whose from-strings hold more than one byte is taken by their first, as
/// trbyte takes it, and *warning says so. Before a table that converts from UTF-8 the
/// characters it does not translate meet the policy for what the target lacks.
void AddTableStages(const TableFile& table, Mode mode, Unmappable unmappable, int replacement,
                    std::vector<std::unique_ptr<Stage>>* stages, std::string* warning);

}  // namespace xlt
