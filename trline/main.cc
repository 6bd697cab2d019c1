// trline: copies a DOS text file line by line, translating byte strings by a table.
//
// The run goes straight through; every refusal writes its message and ends the run with
// exit code 0.

#include <memory>
#include <span>

#include "common/banner.h"
#include "common/command_line.h"
#include "common/date_time.h"
#include "common/names.h"
#include "common/prompts.h"
#include "files/destination.h"
#include "files/report.h"
#include "files/source_checks.h"
#include "files/work_file.h"
#include "platform/run.h"
#include "table/display.h"
#include "table/loader.h"
#include "table/locate.h"
#include "trline/translate_lines.h"
#include "trline/usage.h"

namespace trline {
namespace {

using common::WriteLine;

void Run(int argc, char** argv) {
  const double startTime = common::CaptureTime();
  files::StandardStreams streams;
  const common::Messages messages = files::BindStandardStreams(streams);
  common::WriteBanner(messages, "Line translator", "1.6", "7-Feb-94",
                      common::BannerKind::kFileFilter);

  const std::span<char* const> params(argv + 1, argc - 1);
  if (params.empty()) {
    ShowShortUsage(messages.Unchecked());
    return;
  }
  if (std::string_view(params[0]) == "?") {
    ShowHelp(messages.Unchecked());
    return;
  }
  common::FilterNames names = common::SplitParameters(params);
  if (names.source.empty() || names.destination.empty()) {
    ShowShortUsage(messages.Unchecked());
    return;
  }
  const common::FilterSwitches switches = common::ParseSwitches(messages, params, ShowUsage);
  common::EndLine(messages);

  table::CheckTableFile(messages, &names.table, "trline.xlt");
  auto table = std::make_unique<table::TranslationTable>();
  table::LoadTranslationTable(messages, names.table, table::kTrlineRules, table.get());
  if (switches.show) {
    table::ShowTable(messages, *table);
    return;
  }

  files::CheckDuplicateNames(messages, names.source, names.destination, names.table);
  if (switches.pause) files::PauseForDiskChange(messages);
  const platform::String255 typedSource = names.source;
  bool sourceAccepted = false;
  files::CheckTextSource(messages, &names.source, &sourceAccepted);
  if (!sourceAccepted) {
    WriteLine(messages, typedSource, " IS UNACCEPTABLE, ", "THE TEXT MUST BE TAKEN FROM A DISKFILE");
    return;
  }
  const files::Destination destination =
      files::CheckDestination(messages, names.source, &names.destination, switches.force);

  LineSettings settings;
  settings.destinationIsFile = destination.isFile;
  settings.directScreen = !switches.noCrt;
  settings.more = switches.more;
  settings.keepDate = switches.keepDate;
  const int64_t rows =
      TranslateLines(messages, names.source, names.destination, *table, settings);

  if (destination.workFileUsed) {
    files::ReplaceSourceFromWorkFile(messages, names.source, names.destination);
  }
  if (!destination.isFile && switches.more) common::PauseForEnter(messages);
  if (!common::IsDeviceName(names.destination) ||
      common::LowerCase(names.destination) == "nul") {
    files::ReportTextResult(messages,
                            destination.workFileUsed ? names.source : names.destination,
                            destination.isFile, rows);
  }
  common::EndLine(messages);
  common::WriteClosingLine(messages, startTime);
}

}  // namespace
}  // namespace trline

int main(int argc, char** argv) { return platform::RunProgram(trline::Run, argc, argv); }
