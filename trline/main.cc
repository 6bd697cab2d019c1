// trline: copies a DOS text file line by line, translating byte strings by a table.
//
// The run goes straight through; every refusal writes its message and ends the run with
// exit code 0.

#include "filter/filter_run.h"
#include "platform/run.h"
#include "trline/translate_lines.h"
#include "trline/usage.h"

namespace {

constexpr filter::FilterProgram kTrline = {
    .title = "Line translator",
    .version = "1.6",
    .date = "7-Feb-94",
    .defaultTable = "trline.xlt",
    .rules = table::kTrlineRules,
    .showUsage = trline::ShowUsage,
    .showShortUsage = trline::ShowShortUsage,
    .showHelp = trline::ShowHelp,
    .text = true,
    .consoleSourceRefusal = "THE TEXT MUST BE TAKEN FROM A DISKFILE",
    .consoleDestinationRefusal = "",
    .stampFailureStops = false,  // as on DOS, a stamp that /k cannot set goes unnoticed
    .translate = trline::TranslateLines,
};

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram(
      [](int count, char** params) { filter::RunFileFilter(kTrline, count, params); }, argc,
      argv);
}
