// trline: copies a DOS text file line by line, translating byte strings by a table.
//
// The run goes straight through; every refusal writes its message and ends the run with
// exit code 0.

#include <memory>
#include <span>

#include "common/date_time.h"
#include "common/names.h"
#include "common/prompts.h"
#include "filter/destination.h"
#include "filter/filter_run.h"
#include "filter/report.h"
#include "filter/source_checks.h"
#include "filter/work_file.h"
#include "platform/dos_path.h"
#include "platform/run.h"
#include "trline/translate_lines.h"
#include "trline/usage.h"

namespace trline {
namespace {

constexpr filter::FilterProgram kTrline = {
    "Line translator", "1.6", "7-Feb-94", "trline.xlt", table::kTrlineRules,
    ShowUsage,         ShowShortUsage, ShowHelp,
    filter::CheckTextSource, "THE TEXT MUST BE TAKEN FROM A DISKFILE",
};

void Run(int argc, char** argv) {
  const double startTime = common::CaptureTime();
  filter::StandardStreams streams;
  const common::Messages messages = filter::BindStandardStreams(streams);
  auto table = std::make_unique<table::TranslationTable>();
  filter::FilterStart run = filter::StartFilterRun(
      messages, std::span<char* const>(argv + 1, argc - 1), kTrline, table.get());
  filter::FilterNames& names = run.names;

  const filter::Destination destination =
      filter::CheckDestination(messages, names.source, &names.destination, run.switches.force,
                              filter::RefuseTextThatGoesOnAfterItsEnd);

  LineSettings settings;
  settings.destinationIsFile = destination.isFile;
  settings.directScreen = !run.switches.noCrt;
  settings.more = run.switches.more;
  settings.keepDate = run.switches.keepDate;
  const int64_t rows =
      TranslateLines(messages, names.source, names.destination, *table, settings);

  if (destination.workFileUsed) {
    filter::ReplaceSourceFromWorkFile(messages, names.source, names.destination);
  }
  if (!destination.isFile && run.switches.more) common::PauseForEnter(messages);
  if (!common::IsDeviceName(names.destination) ||
      platform::DeviceOf(names.destination) == platform::Device::kNul) {
    filter::ReportTextResult(messages,
                            destination.workFileUsed ? names.source : names.destination,
                            destination.isFile, rows);
  }
  common::EndLine(messages);
  common::WriteClosingLine(messages, startTime);
}

}  // namespace
}  // namespace trline

int main(int argc, char** argv) { return platform::RunProgram(trline::Run, argc, argv); }
