/*
 * Adapts a finished table to the programs that will read it, or refuses it. FitForPrograms is the
 * way in: for trline it rearranges the translations, which may add helpers, and then each named
 * program has its check run on the result. The checks change nothing and throw a Failure at the
 * first rule that is broken. The table must go through here before its header is made, since this
 * step can add description sentences and change the number of translations.
 */
#include "xltgen/targets.h"

#include <algorithm>
#include <string>

#include "xltgen/failure.h"
#include "xltgen/order.h"

namespace xltgen {
namespace {

bool Has(const std::vector<Program>& programs, Program program) {
  return std::find(programs.begin(), programs.end(), program) != programs.end();
}

std::string Count(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

void CheckLengths(const Table& table, Program program, size_t maxCodes) {
  for (const Translation& t : table.translations) {
    if (t.from.size() > maxCodes || t.to.size() > maxCodes) {
      throw Failure(std::string(ProgramName(program)) + " takes at most " +
                    std::to_string(maxCodes) + " codes a row; the translation of " + t.note +
                    " needs " + std::to_string(std::max(t.from.size(), t.to.size())));
    }
  }
}

// The program's rules for a table: at most this many translations and codes a row.
void CheckLimits(const Table& table, Program program, const table::TableRules& rules) {
  const size_t n = table.translations.size();
  const size_t most = static_cast<size_t>(rules.maxTranslations);
  if (n > most) {
    throw Failure(std::string(ProgramName(program)) + " takes at most " + std::to_string(most) +
                  " translations; this table needs " + std::to_string(n));
  }
  CheckLengths(table, program, table::kMaxStringLength);
}

void CheckTrline(const Table& table) {
  CheckLimits(table, Program::kTrline, table::kTrlineRules);
  for (const Translation& t : table.translations) {
    // A std::string carries its length, so find can look for a zero byte inside it. Only
    // to-strings are tested here.
    if (t.to.find('\0') != std::string::npos) {
      throw Failure("trline cannot put in the code 0 (the translation of " + t.note + ")");
    }
  }
}

void CheckTrbyte(const Table& table) {
  // The from-strings are tested before the limits, so a table from UTF-8 gets the hint about
  // trline and not a complaint about its size.
  for (const Translation& t : table.translations) {
    if (t.from.size() != 1) {
      throw Failure("trbyte matches single bytes, but the from-string of " + t.note + " has " +
                    Count(t.from.size(), "byte") + " (--for trline can take it)");
    }
  }
  CheckLimits(table, Program::kTrbyte, table::kTrbyteRules);
}

void CheckTrpipe(const Table& table) {
  const size_t n = table.translations.size();
  if (n != 1) {
    // An empty table gets no hint, as there are no translations for another program to take.
    throw Failure("a table for trpipe holds one translation, and this one needs " +
                  Count(n, "translation") +
                  (n == 0 ? "" : " (--for trline or --for trbyte can take them)"));
  }
  CheckLengths(table, Program::kTrpipe, table::kPipeMaxCodesInARow);
}

}  // namespace

void FitForPrograms(Table* table, const std::vector<Program>& programs) {
  if (Has(programs, Program::kTrline)) {
    // This must come first: the limits of CheckTrline, and the checks of the programs after it,
    // have to see the list as it will be written, helpers included.
    table->translations = ArrangeForTrline(table->translations);
    const bool helpers = std::any_of(table->translations.begin(), table->translations.end(),
                                     [](const Translation& t) { return t.helper; });
    // ParsePrograms keeps each program once, so a size above 1 means that some program other than
    // trline would read the helpers too.
    if (helpers && programs.size() > 1) {
      throw Failure("for trline this table needs helper translations that the other programs "
                    "would misread: make one table for each program");
    }
    if (helpers) {
      table->description.push_back(
          "trline applies each translation in turn to the whole line, so helper translations "
          "through codes that no text file holds keep any translation from changing the "
          "result of another.");
    } else if (table->translations.size() > 1) {
      table->description.push_back(
          "The translations stand in an order in which none changes the result of another, "
          "as trline needs.");
    }
    CheckTrline(*table);
  }
  if (Has(programs, Program::kTrbyte)) CheckTrbyte(*table);
  if (Has(programs, Program::kTrpipe)) CheckTrpipe(*table);
}

}  // namespace xltgen
