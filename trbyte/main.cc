// trbyte: copies any file byte by byte, replacing single bytes by strings from a table.
//
// The run goes straight through; every refusal writes its message and ends the run with
// exit code 0.

#include <memory>
#include <span>

#include "common/date_time.h"
#include "common/names.h"
#include "filter/destination.h"
#include "filter/filter_run.h"
#include "filter/report.h"
#include "filter/source_checks.h"
#include "filter/work_file.h"
#include "platform/dos_path.h"
#include "platform/run.h"
#include "trbyte/translate_bytes.h"
#include "trbyte/usage.h"

namespace trbyte {
namespace {

// /n and /m are valid switches that change nothing here: the console is refused as
// destination.
constexpr filter::FilterProgram kTrbyte = {
    "Byte translator", "1.5", "7-Feb-94", "trbyte.xlt", table::kTrbyteRules,
    ShowUsage,         ShowShortUsage, ShowHelp,
    filter::CheckBinarySource, "THE INPUT MUST BE TAKEN FROM A DISKFILE",
};

void Run(int argc, char** argv) {
  const double startTime = common::CaptureTime();
  filter::StandardStreams streams;
  const common::Messages messages = filter::BindStandardStreams(streams);
  auto table = std::make_unique<table::TranslationTable>();
  filter::FilterStart run = filter::StartFilterRun(
      messages, std::span<char* const>(argv + 1, argc - 1), kTrbyte, table.get());
  filter::FilterNames& names = run.names;

  // The report shows the source as it was before the run.
  const filter::FileFacts source = {names.source, filter::GetFileSize(names.source),
                                   filter::GetFileStamp(names.source)};

  const platform::String255 typedDestination = names.destination;
  const filter::Destination destination =
      filter::CheckDestination(messages, names.source, &names.destination, run.switches.force,
                              nullptr);
  if (!destination.isFile) {
    common::WriteLine(messages, typedDestination, " IS UNACCEPTABLE, ",
                      "THE OUTPUT MUST BE DIRECTED TO A DISKFILE");
    return;
  }

  TranslateBytes(messages, names.source, names.destination, *table, run.switches.keepDate,
                 destination.isFile);
  if (destination.workFileUsed) {
    filter::ReplaceSourceFromWorkFile(messages, names.source, names.destination);
  }
  const platform::String255& finished =
      destination.workFileUsed ? names.source : names.destination;
  const filter::FileFacts result = {finished, filter::GetFileSize(finished),
                                   filter::GetFileStamp(finished)};
  if (!common::IsDeviceName(names.destination) ||
      platform::DeviceOf(names.destination) == platform::Device::kNul) {
    filter::ReportBinaryResult(messages, destination.isFile, source, result);
  }
  common::EndLine(messages);
  common::WriteClosingLine(messages, startTime);
}

}  // namespace
}  // namespace trbyte

int main(int argc, char** argv) { return platform::RunProgram(trbyte::Run, argc, argv); }
