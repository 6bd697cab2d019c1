// trpipe: the pipe filter. Standard input is copied to standard output with one
// translation applied; everything else it writes goes to the console message stream.
#include <vector>

#include "common/banner.h"
#include "common/date_time.h"
#include "common/messages.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/host_names.h"
#include "platform/run.h"
#include "platform/same_file.h"
#include "platform/short_string.h"
#include "platform/text_out.h"
#include "trpipe/code_string.h"
#include "trpipe/command_line.h"
#include "trpipe/single_translation.h"
#include "trpipe/substitute_stream.h"
#include "trpipe/usage.h"

namespace trpipe {
namespace {

// The /s display: the number lines go to standard output, the rest to the console.
void ShowTranslation(const common::Messages& console, const CodeString& from,
                     const CodeString& to) {
  char buffer[4096];
  platform::TextOut standardOutput(platform::DosFile::Standard(platform::kStandardOutput), buffer,
                                   platform::Flushing::kWhenFull);
  const common::Messages numbers(standardOutput, common::IoCheck::kOn);
  common::WriteLine(console, "The translation (shown both as ascii numbers and ascii code):");
  ShowCodeString(numbers, console, from);
  ShowCodeString(numbers, console, to);
}

void Run(int argc, char** argv) {
  const double startTime = common::CaptureTime();
  // Files are always opened for reading in read-only access mode; nothing to set.

  char consoleBuffer[1024];
  platform::TextOut consoleStream;
  // Writes on the console are never checked, so a console that fails to open is silent.
  platform::BoundFile consoleDevice = platform::BindName("con");
  consoleStream.Create(consoleDevice, consoleBuffer, platform::Flushing::kEachLine);
  const common::Messages console(consoleStream, common::IoCheck::kOff);

  common::EndLine(console);
  common::WriteBanner(console, "Stream translator", "1.1", "17-Feb-95",
                      common::BannerKind::kPipeFilter);
  common::WriteLine(console, common::ContactLine());
  common::EndLine(console);

  std::vector<platform::String255> parameters;
  platform::BoundFile tableFile;  // the table as typed, bound to its host file
  bool tableTyped = false;
  for (int i = 1; i < argc; ++i) {
    parameters.push_back(platform::String255(argv[i]));
    if (!tableTyped && argv[i][0] != '/') {
      tableTyped = true;
      tableFile = platform::BindName(argv[i]);
    }
  }
  const bool showTranslation = ParsePipeSwitches(console, parameters);
  if (!showTranslation && !StandardInputRedirected(console)) {
    ShowPipeHelp(console);
    platform::EndRun();
  }
  // Output appended to its own input would grow without end, and output written over it
  // has already emptied it: either way nothing is written.
  if (platform::HandlesAreOneRegularFile(platform::kStandardInput, platform::kStandardOutput)) {
    common::WriteLine(console, "THE OUTPUT IS THE INPUT FILE");
    platform::EndRun();
  }

  platform::String255 tableName = FindTableParameter(parameters);
  LocateTable(console, &tableName, &tableFile);
  CodeString from, to;
  ReadSingleTranslation(console, tableName, tableFile, &from, &to);

  if (showTranslation) {
    ShowTranslation(console, from, to);
    platform::EndRun();
  }

  SubstituteStream(from, to);
  if (StandardOutputRedirected(console)) {
    common::WriteLine(console, "The filtering has been performed to the redirected destination");
  }

  common::EndLine(console);
  common::WriteClosingLine(console, startTime);
  consoleStream.Close();
}

}  // namespace
}  // namespace trpipe

int main(int argc, char** argv) { return platform::RunProgram(trpipe::Run, argc, argv); }
