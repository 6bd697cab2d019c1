#include "filter/filter_run.h"

#include <memory>
#include <optional>
#include <span>

#include "common/banner.h"
#include "common/date_time.h"
#include "common/file_probe.h"
#include "common/prompts.h"
#include "filter/command_line.h"
#include "filter/console.h"
#include "filter/destination.h"
#include "filter/in_place.h"
#include "filter/report.h"
#include "filter/source_checks.h"
#include "filter/table_locate.h"
#include "filter/work_file.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/held_signals.h"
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
    const NamedFile& file;
    std::string_view role;
  } files[] = {{names.source, "SOURCE"}, {names.destination, "DESTINATION"}};
  for (const auto& [file, role] : files) {
    if (!platform::HandleIsFile(platform::kStandardOutput, file.file)) continue;
    char buffer[512];
    platform::TextOut console(platform::DosFile::Standard(platform::kConsoleOutput), buffer,
                              platform::Flushing::kEachLine);
    common::WriteLine(common::Messages(console, common::IoCheck::kOff), "STANDARD OUTPUT IS THE ",
                      role, " FILE ", common::FullLowerCasePath(file.name));
    platform::EndRun();
  }
}

// Banner, usage or help, the names and switches, the table checked, loaded and with /s
// shown; returns the names of a run that goes on, the table's as a full lower-case path.
FilterNames ReadCommandLineOrEnd(const common::Messages& messages, const FilterProgram& program,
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
  if (names.source.name.empty() || names.destination.name.empty()) {
    program.showShortUsage(messages.Unchecked());
    platform::EndRun();
  }
  RefuseStandardOutputAsDataFile(names);
  *switches = ParseSwitches(messages, params, program.showUsage);
  common::EndLine(messages);

  CheckTableFile(messages, &names.table, program.defaultTable);
  table::LoadTranslationTable(messages, names.table.name, names.table.file, program.rules, table);
  if (switches->show) {
    table::ShowTable(messages, *table);
    platform::EndRun();
  }
  return names;
}

// Gives the finished destination, or the work file, the source's date stamp (/k).
void KeepDate(const FilterProgram& program, const TranslationRun& translation, uint32_t stamp) {
  platform::DosFile file;
  platform::xCheck(translation.workFile
                       ? translation.workFile->OpenForReading(&file)
                       : platform::OpenForReading(*translation.destinationFile, &file));
  const int set = platform::SetStamp(file, stamp);
  if (program.stampFailureStops) platform::xCheck(set);
  platform::xCheck(platform::CloseFile(file));
}

// A file, with its size and date stamp now, as the report shows it.
FileFacts FactsOf(const NamedFile& file) {
  return {file.name, GetFileSize(file.file), GetFileStamp(file.file)};
}

// The source check of the program: the name, the probe and, for trline, the text check;
// a refusal ends the run.
void CheckSourceOrEnd(const common::Messages& messages, const FilterProgram& program,
                 NamedFile* source) {
  (program.text ? CheckTextSource : CheckBinarySource)(messages, source,
                                                       program.consoleSourceRefusal);
}

// The translation into the destination and, in place, the copy back over the source;
// returns the rows written. In place, every end of the run that is not READY says at
// last where the text is.
int64_t TranslateAndReplace(const common::Messages& messages, const FilterProgram& program,
                            const table::TranslationTable& table, const FilterSwitches& switches,
                            const Destination& destination, FilterNames* names, InPlace* inPlace,
                            FileFacts* source) {
  try {
    if (destination.waited) {
      // Another run had the source or the work file meanwhile: what it left is what is
      // checked, reported and read.
      CheckSourceOrEnd(messages, program, &names->source);
      if (program.text) {
        RefuseTextThatGoesOnAfterItsEnd(messages, names->source);
      } else {
        *source = FactsOf(names->source);
      }
    }
    inPlace->translationBegun = destination.workFileUsed;
    const ConsoleOutput console{.paged = switches.more, .throughStandardOutput = switches.noCrt};
    TranslationRun translation = OpenTranslationRunOrEnd(
        messages, table, console, names->source, names->destination,
        destination.workFileUsed ? &inPlace->workFile : nullptr, destination.isFile);
    const int64_t rows = program.translate(translation);
    // Once the work file is whole, a signal that would end the run waits until the copy
    // back is done or undone.
    std::optional<platform::HeldSignals> signals;
    if (destination.workFileUsed) {
      inPlace->workFileComplete = true;
      signals.emplace();
    }
    if (destination.isFile && switches.keepDate) {
      KeepDate(program, translation, translation.sourceStamp);
    }
    if (destination.workFileUsed) {
      ReplaceSourceFromWorkFile(messages, names->source, names->destination.name, *inPlace,
                                translation.sourceRead, *signals);
    }
    return rows;
  } catch (const platform::RunEnded&) {
    if (destination.workFileUsed) {
      inPlace->Ended(messages.Unchecked(), names->source.name, names->destination.name);
    }
    throw;
  }
}

}  // namespace

void RunFileFilter(const FilterProgram& program, int argc, char** argv) {
  const double startTime = common::CaptureTime();
  StandardStreams streams;
  const common::Messages messages = BindStandardStreams(streams);
  auto table = std::make_unique<table::TranslationTable>();
  FilterSwitches switches;
  FilterNames names = ReadCommandLineOrEnd(
      messages, program, std::span<char* const>(argv + 1, argc - 1), &switches, table.get());

  CheckDuplicateNames(messages, names.source.name, names.destination.name, names.table.name);
  if (switches.pause) PauseForDiskChange(messages);
  CheckSourceOrEnd(messages, program, &names.source);
  // trbyte's report shows the source as it was before the run.
  FileFacts source = program.text ? FileFacts{} : FactsOf(names.source);

  const platform::String255 typedDestination = names.destination.name;
  InPlace inPlace;
  const Destination destination =
      CheckDestination(messages, names.source, &names.destination, switches.force,
                       program.text ? RefuseTextThatGoesOnAfterItsEnd : nullptr, &inPlace);
  if (!destination.isFile && !program.consoleDestinationRefusal.empty()) {
    common::WriteLine(messages, typedDestination, " IS UNACCEPTABLE, ",
                      program.consoleDestinationRefusal);
    platform::EndRun();
  }

  const int64_t rows = TranslateAndReplace(messages, program, *table, switches, destination,
                                           &names, &inPlace, &source);
  if (!destination.isFile && switches.more) common::PauseForEnter(messages);
  const platform::Device device = platform::DeviceOf(names.destination.name);
  if (device == platform::Device::kNone || device == platform::Device::kNul) {
    const NamedFile& finished = destination.workFileUsed ? names.source : names.destination;
    if (program.text) {
      ReportTextResult(messages, finished.name, finished.file, destination.isFile, rows);
    } else {
      ReportBinaryResult(messages, destination.isFile, source, FactsOf(finished));
    }
  }
  common::EndLine(messages);
  common::WriteClosingLine(messages, startTime);
}

}  // namespace filter
