#include "filter/filter_run.h"

#include "common/banner.h"
#include "common/file_probe.h"
#include "filter/destination.h"
#include "filter/source_checks.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/run.h"
#include "platform/text_out.h"
#include "table/display.h"
#include "table/loader.h"
#include "filter/table_locate.h"

namespace filter {
namespace {

// Standard output carries the messages, so it cannot be a file that the run reads or
// writes: the banner is all that reaches it, and the refusal goes to the console.
void RefuseStandardOutputAsDataFile(const filter::FilterNames& names) {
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

}  // namespace

FilterStart StartFilterRun(const common::Messages& messages, std::span<char* const> params,
                           const FilterProgram& program, table::TranslationTable* table) {
  common::WriteBanner(messages, program.title, program.version, program.date,
                      common::BannerKind::kFileFilter);
  // The usage and help texts are written without the I/O check.
  if (params.empty()) {
    program.showShortUsage(messages.Unchecked());
    platform::EndRun();
  }
  if (std::string_view(params[0]) == "?") {
    program.showHelp(messages.Unchecked());
    platform::EndRun();
  }
  FilterStart start;
  start.names = filter::SplitParameters(params);
  if (start.names.source.empty() || start.names.destination.empty()) {
    program.showShortUsage(messages.Unchecked());
    platform::EndRun();
  }
  RefuseStandardOutputAsDataFile(start.names);
  start.switches = filter::ParseSwitches(messages, params, program.showUsage);
  common::EndLine(messages);

  filter::CheckTableFile(messages, &start.names.table, program.defaultTable);
  table::LoadTranslationTable(messages, start.names.table, program.rules, table);
  if (start.switches.show) {
    table::ShowTable(messages, *table);
    platform::EndRun();
  }
  CheckDuplicateNames(messages, start.names.source, start.names.destination, start.names.table);
  if (start.switches.pause) PauseForDiskChange(messages);

  const platform::String255 typedSource = start.names.source;
  bool sourceAccepted = false;
  program.checkSource(messages, &start.names.source, &sourceAccepted);
  if (!sourceAccepted) {
    common::WriteLine(messages, typedSource, " IS UNACCEPTABLE, ", program.consoleSourceRefusal);
    platform::EndRun();
  }
  return start;
}

}  // namespace filter
