#include "filter/filter_run.h"

#include <memory>
#include <span>

#include "common/banner.h"
#include "common/date_time.h"
#include "common/file_probe.h"
#include "common/prompts.h"
#include "filter/command_line.h"
#include "filter/destination.h"
#include "filter/report.h"
#include "filter/source_checks.h"
#include "filter/table_locate.h"
#include "filter/work_file.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/run.h"
#include "platform/same_file.h"
#include "platform/text_out.h"
#include "table/display.h"
#include "table/loader.h"

namespace filter {
namespace {

// Standard output carries the messages, so it cannot be a file that the run reads or
// writes: the banner is all that reaches it, and the refusal goes to the console.
void RefuseStandardOutputAsDataFile(const FilterNames& names) {
  const struct {
    std::string_view name;
    std::string_view role;
  } files[] = {{names.source, "SOURCE"}, {names.destination, "DESTINATION"}};
  for (const auto& file : files) {
    if (!platform::HandleIsFile(platform::kStandardOutput, file.name)) continue;
    char buffer[512];
    platform::TextOut console(platform::DosFile::Standard(platform::kConsoleOutput), buffer,
                              platform::Flushing::kEachLine);
    common::WriteLine(common::Messages(console, common::IoCheck::kOff), "STANDARD OUTPUT IS THE ",
                      file.role, " FILE ", common::FullLowerCasePath(file.name));
    platform::EndRun();
  }
}

// Banner, usage or help, the names and switches, the table checked, loaded and with /s
// shown; returns the names of a run that goes on, the table's as a full lower-case path.
FilterNames ReadCommandLine(const common::Messages& messages, const FilterProgram& program,
                            std::span<char* const> params, FilterSwitches* switches,
                            table::TranslationTable* table) {
  common::WriteBanner(messages, program.title, program.version, program.date,
                      common::BannerKind::kFileFilter);
  // The usage and help texts are written without the I/O check.
  if (params.empty() || std::string_view(params[0]) == "?") {
    (params.empty() ? program.showShortUsage : program.showHelp)(messages.Unchecked());
    platform::EndRun();
  }
  FilterNames names = SplitParameters(params);
  if (names.source.empty() || names.destination.empty()) {
    program.showShortUsage(messages.Unchecked());
    platform::EndRun();
  }
  RefuseStandardOutputAsDataFile(names);
  *switches = ParseSwitches(messages, params, program.showUsage);
  common::EndLine(messages);

  CheckTableFile(messages, &names.table, program.defaultTable);
  table::LoadTranslationTable(messages, names.table, program.rules, table);
  if (switches->show) {
    table::ShowTable(messages, *table);
    platform::EndRun();
  }
  return names;
}

// Gives the finished destination the source's date stamp (/k).
void KeepDate(const FilterProgram& program, std::string_view destination, uint32_t stamp) {
  platform::DosFile file;
  platform::xCheck(platform::OpenForReading(destination, &file));
  const int set = platform::SetStamp(file, stamp);
  if (program.stampFailureStops) platform::xCheck(set);
  platform::xCheck(platform::CloseFile(file));
}

// A file, with its size and date stamp now, as the report shows it.
FileFacts FactsOf(std::string_view name) {
  return {name, GetFileSize(name), GetFileStamp(name)};
}

}  // namespace

void RunFileFilter(const FilterProgram& program, int argc, char** argv) {
  const double startTime = common::CaptureTime();
  StandardStreams streams;
  const common::Messages messages = BindStandardStreams(streams);
  auto table = std::make_unique<table::TranslationTable>();
  FilterSwitches switches;
  FilterNames names = ReadCommandLine(
      messages, program, std::span<char* const>(argv + 1, argc - 1), &switches, table.get());

  CheckDuplicateNames(messages, names.source, names.destination, names.table);
  if (switches.pause) PauseForDiskChange(messages);
  (program.text ? CheckTextSource : CheckBinarySource)(messages, &names.source,
                                                       program.consoleSourceRefusal);
  // trbyte's report shows the source as it was before the run.
  const FileFacts source = program.text ? FileFacts{} : FactsOf(names.source);

  const platform::String255 typedDestination = names.destination;
  const Destination destination =
      CheckDestination(messages, names.source, &names.destination, switches.force,
                       program.text ? RefuseTextThatGoesOnAfterItsEnd : nullptr);
  if (!destination.isFile && !program.consoleDestinationRefusal.empty()) {
    common::WriteLine(messages, typedDestination, " IS UNACCEPTABLE, ",
                      program.consoleDestinationRefusal);
    platform::EndRun();
  }

  Translation translation = OpenTranslation(messages, *table, switches, names.source,
                                            names.destination, destination.isFile);
  const int64_t rows = program.translate(translation);
  if (destination.isFile && switches.keepDate) {
    KeepDate(program, names.destination, translation.sourceStamp);
  }

  if (destination.workFileUsed) ReplaceSourceFromWorkFile(messages, names.source, names.destination);
  if (!destination.isFile && switches.more) common::PauseForEnter(messages);
  const platform::Device device = platform::DeviceOf(names.destination);
  if (device == platform::Device::kNone || device == platform::Device::kNul) {
    const platform::String255& finished = destination.workFileUsed ? names.source : names.destination;
    if (program.text) {
      ReportTextResult(messages, finished, destination.isFile, rows);
    } else {
      ReportBinaryResult(messages, destination.isFile, source, FactsOf(finished));
    }
  }
  common::EndLine(messages);
  common::WriteClosingLine(messages, startTime);
}

}  // namespace filter
