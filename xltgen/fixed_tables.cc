/*
 * Builds the tables whose translations are known beforehand: line ends in both directions and
 * tabs. Each function returns a description for the table's header and a single translation of
 * from-string, to-string and note. The line-end functions first check the programs the table is
 * meant for and throw a Failure if it cannot serve them.
 */
#include "xltgen/fixed_tables.h"

#include <algorithm>
#include <string>

#include "xltgen/failure.h"

namespace xltgen {
namespace {

bool Has(const std::vector<Program>& programs, Program program) {
  return std::find(programs.begin(), programs.end(), program) != programs.end();
}

void RefuseTrline(const std::vector<Program>& programs) {
  if (Has(programs, Program::kTrline)) {
    throw Failure("trline ends every line it writes with CR LF and reads a lone LF as an "
                  "ordinary character: line-end tables are for trbyte and trpipe");
  }
}

}  // namespace

Table LfToCrlfTable(const std::vector<Program>& programs) {
  RefuseTrline(programs);
  Table table;
  table.description = {
      "It turns every LF into CR LF: Unix line ends into DOS ones. Give it text with Unix "
      "line ends only, since a CR LF already there becomes CR CR LF."};
  table.translations = {{"\n", "\r\n", "LF"}};
  return table;
}

Table CrlfToLfTable(const std::vector<Program>& programs) {
  RefuseTrline(programs);
  // The two programs need different from-strings, and one table cannot hold both. For "a\r\nb\rc"
  // the trbyte table gives "a\nbc" and the trpipe table "a\nb\rc". RefuseTrline runs before this,
  // so a list with trline gets that message first.
  const bool trbyte = Has(programs, Program::kTrbyte);
  if (trbyte && Has(programs, Program::kTrpipe)) {
    throw Failure("trbyte matches single bytes and trpipe whole strings: make one table for "
                  "each (--for trbyte deletes every CR, --for trpipe turns CR LF into LF)");
  }
  Table table;
  if (trbyte) {
    table.description = {
        "It deletes every CR, which turns DOS line ends (CR LF) into Unix ones (LF); a CR "
        "that stands alone goes too."};
    table.translations = {{"\r", "", "CR"}};
  } else {
    table.description = {
        "It turns every CR LF into LF: DOS line ends into Unix ones. A CR that stands alone "
        "stays."};
    table.translations = {{"\r\n", "\n", "CR LF"}};
  }
  return table;
}

Table TabsTable(int blanks) {
  Table table;
  table.description = {"It turns every tab into " + std::to_string(blanks) +
                       " blanks, the same run wherever the tab stands (no tab stops)."};
  // The count must not be negative, since it would convert to a huge string length. With 0 the tab
  // is deleted.
  table.translations = {{"\t", std::string(blanks, ' '), "tab"}};
  return table;
}

}  // namespace xltgen
