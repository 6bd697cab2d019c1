/*
 * Turns a table named by the user into stages of the stream. ReadTableFile finds the file, takes
 * all its bytes and fills in what the header comments say. ModeOf falls back on the programs named
 * there when no mode was asked for, and AddTableStages parses the same bytes under the rules of
 * that mode. All state travels in the TableFile; a file that cannot be read, or a finding of the
 * parser, leaves as a TableError.
 */
#include "xlt/table_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "table/translation_table.h"
#include "trbyte/byte_outputs.h"
#include "xlt/tables.h"
#include "xltgen/charset.h"

namespace xlt {
namespace {

constexpr std::string_view kForPrograms = "Translation table for ";
constexpr std::string_view kConverts = "It converts text from ";

// What the comments before the first data row say: the programs of the first
// "Translation table for", the sets of the first "It converts text from A to B".
void ReadHeader(std::string_view bytes, TableFile* table) {
  // A flag of its own, because a first row that names none of the three programs leaves the list
  // empty and must still keep later rows from being taken.
  bool programsRead = false;
  while (!bytes.empty()) {
    const size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view row = bytes.substr(0, end);
    // The last row may lack its line feed: end is then the size, and end + 1 would cut more than
    // there is.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    const size_t first = row.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    if (row[first] != '!') break;
    if (const size_t at = row.find(kForPrograms); at != std::string_view::npos && !programsRead) {
      std::string_view rest = row.substr(at + kForPrograms.size());
      rest = rest.substr(0, rest.find_first_of(".\r"));
      for (std::string_view program : {"trline", "trbyte", "trpipe"}) {
        if (rest.find(program) != std::string_view::npos) table->programs.emplace_back(program);
      }
      // In the order of the header.
      std::sort(table->programs.begin(), table->programs.end(),
                [&](const std::string& a, const std::string& b) { return rest.find(a) < rest.find(b); });
      programsRead = true;
    }
    if (const size_t at = row.find(kConverts); at != std::string_view::npos && table->convertsFrom.empty()) {
      std::string_view rest = row.substr(at + kConverts.size());
      const size_t to = rest.find(" to ");
      if (to == std::string_view::npos) continue;
      // From "CP437 to UTF-8 by the mappings", CP437 goes here; the 4 below skips " to ", and the
      // cut at the blank leaves UTF-8.
      table->convertsFrom = rest.substr(0, to);
      rest.remove_prefix(to + 4);
      table->convertsTo = rest.substr(0, rest.find_first_of(" .\r"));
    }
  }
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The reason of a finding, in the words of a Unix tool.
std::string Reason(const table::TableFinding& f, const table::TableRules& rules) {
  using table::TableProblem;
  switch (f.problem) {
    case TableProblem::kReadFailed:
      return "cannot read the row";
    case TableProblem::kRowTooLong:
      return "row longer than " + std::to_string(rules.maxRowLength) + " characters";
    case TableProblem::kTooManyTranslations:
      return "more than " + std::to_string(rules.maxTranslations) + " translations";
    case TableProblem::kTooManyValues:
      return std::string(f.toRow ? "to-row" : "from-row") + " of more than " +
             std::to_string(rules.maxValues) + " codes";
    case TableProblem::kBadNumber: {
      std::string reason = "'";
      reason += f.value.view();
      return reason + "' is not a number";
    }
    case TableProblem::kOutOfRange:
      return std::to_string(f.number) + " is out of range (" + (f.toRow ? "-1" : "0") + " to 255 on a " +
             (f.toRow ? "to-row" : "from-row") + ")";
    case TableProblem::kUnpaired:
      return "a from-row without its to-row";
    case TableProblem::kNoTranslation:
      return "no translation";
  }
  return "unusable";
}

}  // namespace

TableFile ReadTableFile(const std::string& name, const std::vector<std::string>& directories) {
  const std::optional<std::string> path = LocateTable(name, directories);
  if (!path) throw TableError(name + ": no such table (xlt -l lists the installed ones)");
  const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  // LocateTable returns a name with a "/" without looking for the file, so a missing one is first
  // noticed here.
  if (fd < 0) throw TableError(name + ": " + ErrnoText(errno));
  TableFile table;
  table.name = name;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved before close, which may set errno anew.
      const int error = errno;
      close(fd);
      throw TableError(name + ": " + ErrnoText(error));
    }
    if (got == 0) break;
    table.bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  ReadHeader(table.bytes, &table);
  return table;
}

// The order of the tests decides, not the order in the header: "trline and trbyte" gives the byte
// mode.
Mode ModeOf(const TableFile& table, Mode asked) {
  if (asked != Mode::kAsTheTableSays) return asked;
  const auto names = [&](std::string_view program) {
    return std::find(table.programs.begin(), table.programs.end(), program) != table.programs.end();
  };
  if (names("trbyte")) return Mode::kBytes;
  if (names("trline")) return Mode::kLines;
  if (names("trpipe")) return Mode::kStream;
  return Mode::kLines;
}

table::TableRules RulesOf(Mode mode) {
  table::TableRules rules = table::kTrlineRules;
  if (mode == Mode::kBytes) rules = table::kTrbyteRules;
  // Three fields depart from the trpipe rules; rules is a copy, so the shared constants stay as
  // they are.
  if (mode == Mode::kStream) {
    rules = table::kTrpipeRules;
    rules.maxTranslations = table::kTrlineRules.maxTranslations;
    rules.laterRowsIgnored = false;
    rules.translationRequired = false;
  }
  // Has to come last: the assignments above replace the whole struct, row ends included.
  rules.rowEnds = table::RowEnds::kLineFeed;
  return rules;
}

std::string FindingText(std::string_view name, const table::TableFinding& f, const table::TableRules& rules) {
  std::string text = std::string(name) + ":" + std::to_string(f.rowNumber) + ": " + Reason(f, rules);
  if (f.row.empty()) return text;
  const std::string_view row = f.row.view();
  text += "\n  " + std::string(row);
  int caret = 0;
  // Column and position both count from 1: a value at column 5 with its bad character at position
  // 2 puts the caret at 6, after five characters of padding. Zero means no caret.
  if (f.problem == table::TableProblem::kBadNumber) caret = f.column + f.position - 1;
  if (f.problem == table::TableProblem::kOutOfRange) caret = f.column;
  if (caret > 0) {
    // Tabs stay tabs, so that the caret stands under the value however they show.
    std::string under;
    for (int i = 0; i + 1 < caret && i < static_cast<int>(row.size()); ++i) under += row[i] == '\t' ? '\t' : ' ';
    text += "\n  " + under + "^";
  }
  return text;
}

// The mode must already have gone through ModeOf, as whatever is neither stream nor lines ends up
// as the byte stage. A TableError is thrown before anything is appended, so *stages is then
// unchanged.
void AddTableStages(const TableFile& file, Mode mode, Unmappable unmappable, int replacement,
                    std::vector<std::unique_ptr<Stage>>* stages, std::string* warning) {
  const table::TableRules rules = RulesOf(mode);
  const table::TableContents contents = table::ReadTable(file.bytes, rules);
  if (contents.finding) throw TableError(FindingText(file.name, *contents.finding, rules));
  // This stage goes in first, so it meets the text while it is still UTF-8. It gets the
  // from-strings as bytes, 195 135 becoming one string of two.
  if (xltgen::IsUtf8Name(file.convertsFrom)) {
    std::vector<std::string> characters;
    for (const table::CodePair& pair : contents.translations) {
      std::string from;
      for (int16_t code : pair.from) from += static_cast<char>(code);
      characters.push_back(std::move(from));
    }
    stages->push_back(MakeUtf8CheckStage(characters, file.convertsTo, unmappable, replacement));
  }
  if (mode == Mode::kStream) {
    for (const table::CodePair& pair : contents.translations) {
      std::string from, to;
      for (int16_t code : pair.from) from += static_cast<char>(code);
      for (int16_t code : pair.to) {
        // A to-row of -1 alone leaves the string empty, and the stage then removes each
        // occurrence.
        if (code >= 0) to += static_cast<char>(code);
      }
      stages->push_back(MakeStreamStage(std::move(from), std::move(to)));
    }
    return;
  }
  auto table = std::make_unique<table::TranslationTable>();
  table::StoreTable(contents, table.get());
  if (mode == Mode::kLines) {
    stages->push_back(MakeLineStage(*table));
    return;
  }
  // One such row is enough for the warning, and the stage is built all the same; *warning is left
  // alone otherwise.
  for (int i = 0; i < table->count; ++i) {
    if (table->from[i].size() > 1) {
      *warning = file.name + ": only the first code of a from-row counts in --bytes";
      break;
    }
  }
  stages->push_back(MakeByteStage(trbyte::BuildByteOutputs(*table)));
}

}  // namespace xlt
