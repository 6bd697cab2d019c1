// trbyte: copies any file byte by byte, replacing single bytes by strings from a table.
//
// The run goes straight through; every refusal writes its message and ends the run with
// exit code 0.

#include <memory>
#include <span>

#include "common/banner.h"
#include "common/command_line.h"
#include "common/date_time.h"
#include "common/names.h"
#include "files/destination.h"
#include "files/report.h"
#include "files/source_checks.h"
#include "files/work_file.h"
#include "platform/run.h"
#include "table/display.h"
#include "table/loader.h"
#include "table/locate.h"
#include "trbyte/translate_bytes.h"
#include "trbyte/usage.h"

namespace trbyte {
namespace {

using common::WriteLine;

void Run(int argc, char** argv) {
  const double startTime = common::CaptureTime();
  files::StandardStreams streams;
  const common::Messages messages = files::BindStandardStreams(streams);
  common::WriteBanner(messages, "Byte translator", "1.5", "7-Feb-94",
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
  // /n and /m are valid and change nothing: the console is refused as destination.
  const common::FilterSwitches switches = common::ParseSwitches(messages, params, ShowUsage);
  common::EndLine(messages);

  table::CheckTableFile(messages, &names.table, "trbyte.xlt");
  auto table = std::make_unique<table::TranslationTable>();
  table::LoadTranslationTable(messages, names.table, table::kTrbyteRules, table.get());
  if (switches.show) {
    table::ShowTable(messages, *table);
    return;
  }

  files::CheckDuplicateNames(messages, names.source, names.destination, names.table);
  if (switches.pause) files::PauseForDiskChange(messages);
  const platform::String255 typedSource = names.source;
  bool sourceAccepted = false;
  files::CheckBinarySource(messages, &names.source, &sourceAccepted);
  if (!sourceAccepted) {
    WriteLine(messages, typedSource, " IS UNACCEPTABLE, ", "THE INPUT MUST BE TAKEN FROM A DISKFILE");
    return;
  }
  const int64_t sourceSize = files::GetFileSize(names.source);
  const uint32_t sourceStamp = files::GetFileStamp(names.source);

  const platform::String255 typedDestination = names.destination;
  const files::Destination destination =
      files::CheckDestination(messages, names.source, &names.destination, switches.force);
  if (!destination.isFile) {
    WriteLine(messages, typedDestination, " IS UNACCEPTABLE, ",
              "THE OUTPUT MUST BE DIRECTED TO A DISKFILE");
    return;
  }

  TranslateBytes(messages, names.source, names.destination, *table, switches.keepDate,
                 destination.isFile);
  if (destination.workFileUsed) {
    files::ReplaceSourceFromWorkFile(messages, names.source, names.destination);
  }
  const platform::String255& finished =
      destination.workFileUsed ? names.source : names.destination;
  const files::FileFacts result = {finished, files::GetFileSize(finished),
                                   files::GetFileStamp(finished)};
  if (!common::IsDeviceName(names.destination) ||
      common::LowerCase(names.destination) == "nul") {
    files::ReportBinaryResult(messages, destination.isFile,
                              {names.source, sourceSize, sourceStamp}, result);
  }
  common::EndLine(messages);
  common::WriteClosingLine(messages, startTime);
}

}  // namespace
}  // namespace trbyte

int main(int argc, char** argv) { return platform::RunProgram(trbyte::Run, argc, argv); }
