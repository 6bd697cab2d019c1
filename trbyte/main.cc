// trbyte: copies any file byte by byte, replacing single bytes by strings from a table.
//
// The run goes straight through; every refusal writes its message and ends the run with
// exit code 0.

#include "filter/filter_run.h"
#include "platform/run.h"
#include "trbyte/translate_bytes.h"
#include "trbyte/usage.h"

namespace {

// /n and /m are valid switches that change nothing here: the console is refused as
// destination.
constexpr filter::FilterProgram kTrbyte = {
    .title = "Byte translator",
    .version = "1.5",
    .date = "7-Feb-94",
    .defaultTable = "trbyte.xlt",
    .rules = table::kTrbyteRules,
    .showUsage = trbyte::ShowUsage,
    .showShortUsage = trbyte::ShowShortUsage,
    .showHelp = trbyte::ShowHelp,
    .text = false,
    .consoleSourceRefusal = "THE INPUT MUST BE TAKEN FROM A DISKFILE",
    .consoleDestinationRefusal = "THE OUTPUT MUST BE DIRECTED TO A DISKFILE",
    .stampFailureStops = true,
    .translate = trbyte::TranslateBytes,
};

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram(
      [](int count, char** params) { filter::RunFileFilter(kTrbyte, count, params); }, argc,
      argv);
}
