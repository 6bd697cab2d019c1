/*
 * Picks where a translation writes and opens it, or explains the failure and ends the run.
 * CreateDestinationOrEnd chooses one of four targets and gathers their results in a single code,
 * which ReportRefusal turns into text. A caller that gets a handle back therefore has no error
 * left to test.
 */
#include "filter/open_destination.h"

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run.h"

namespace filter {

void ReportRefusal(const common::Messages& messages, std::string_view name, int code) {
  common::WriteLine(messages, "FILE ACCESS TO ", name, " DENIED");
  switch (code) {
    case platform::dos::kAccessDenied:
      common::WriteLine(messages, "FILE IS READ-ONLY OR DISK IS FULL");
      break;
    case platform::dos::kWriteProtected:
      common::WriteLine(messages, "THE DISK IS WRITE-PROTECTED");
      break;
    default:
      common::WriteLine(messages, "SYSTEM RUN-TIME ERROR NUMBER ", code);
      break;
  }
}

platform::DosFile CreateDestinationOrEnd(const common::Messages& messages, NamedFile& destination,
                                    platform::WorkFile* workFile, bool destinationIsFile,
                                    bool directScreen) {
  common::FlushMessages(messages);
  platform::DosFile file;
  int code = 0;
  // Tested first, so that a run with a work file does not create destination.file here.
  if (workFile) {
    code = workFile->OpenForWriting(&file);
  } else if (destinationIsFile) {
    code = platform::CreateForWriting(destination.file, &file);
  } else if (directScreen) {
    platform::BoundFile console = platform::BoundFile::OfDevice(platform::Device::kCon);
    code = platform::CreateForWriting(console, &file);  // the console: standard error
  } else {
    // Standard output is taken as it is, so code stays 0 and this way cannot be refused.
    file = platform::DosFile::Standard(platform::kStandardOutput);
  }
  if (code != 0) {
    ReportRefusal(messages, destination.name, code);
    platform::EndRun();
  }
  return file;
}

}  // namespace filter
