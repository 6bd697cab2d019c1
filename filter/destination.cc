#include "filter/destination.h"

#include "common/file_probe.h"
#include "common/names.h"
#include "common/prompts.h"
#include "filter/open_destination.h"
#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/run.h"
#include "platform/same_file.h"
#include "platform/work_file_claim.h"

namespace filter {
namespace {

using common::WriteLine;

// Whether source and destination are one file: the same name, or (where the host has
// links, which DOS never had) the same host file under another name.
bool IsSameFile(std::string_view source, std::string_view destination) {
  return platform::LowerCase(source) == platform::LowerCase(destination) ||
         platform::SameHostFile(source, destination);
}

// Makes the work file the run's own, waiting while another run in the directory uses it;
// true when an earlier run left it behind. A name that cannot be the work file (a link,
// a directory, a directory that may not be written) ends the run with the refusal the
// translation would have met.
bool ClaimWorkFile(const common::Messages& messages, std::string_view workFile) {
  const platform::WorkFileClaim claim = platform::ClaimWorkFile(workFile, [&] {
    WriteLine(messages, "WAITING FOR ", workFile, ", IN USE BY ANOTHER RUN");
  });
  if (claim.error != 0) {
    ReportRefusal(messages, workFile, claim.error);
    platform::EndRun();
  }
  return claim.leftBehind;
}

// Asks the question unless force answers it; a no ends the run silently.
void ConfirmOrEnd(const common::Messages& messages, std::string_view question, bool force) {
  common::FlushKeyboard();
  if (!force && !common::AskYesNo(messages, question, 'N')) platform::EndRun();
}

}  // namespace

common::Messages BindStandardStreams(StandardStreams& streams) {
  streams.out.Attach(platform::DosFile::Standard(platform::kStandardOutput), streams.buffer,
                     platform::Flushing::kEachLine);
  return common::Messages(streams.out, common::IoCheck::kOn);
}

void PauseForDiskChange(const common::Messages& messages) {
  common::Write(messages, "Change the disk if necessary, ");
  common::PauseForEnter(messages);
}

Destination CheckDestination(const common::Messages& messages, std::string_view source,
                             platform::String255* destination, bool force,
                             InPlaceCheck inPlaceCheck) {
  Destination result;
  for (;;) {
    if (!common::ValidateFileName(messages, *destination)) platform::EndRun();
    if (!common::IsDeviceName(*destination)) {
      *destination = common::FullLowerCasePath(*destination);
    }
    result.isFile = platform::DeviceOf(*destination) != platform::Device::kCon;
    if (!result.isFile) return result;
    if (!IsSameFile(source, *destination)) break;
    if (result.workFileUsed) {
      // The work file itself given as the source: translating it into itself would
      // destroy it, and with /f the check would repeat without end.
      WriteLine(messages, "FILE ", source, " IS THE WORK FILE AND CANNOT BE ITS OWN DESTINATION");
      platform::EndRun();
    }
    WriteLine(messages, "SAME SOURCE AND DESTINATION ", source);
    ConfirmOrEnd(messages, "IS THIS ACCEPTABLE TO YOU", force);
    if (inPlaceCheck) inPlaceCheck(messages, source);
    result.workFileUsed = true;
    *destination = WorkFileName;
  }
  bool exists = false;
  if (result.workFileUsed) {
    exists = ClaimWorkFile(messages, *destination);
  } else {
    int code = 0;
    exists = common::CanOpenFile(*destination, &code);
  }
  if (!force && exists) {
    WriteLine(messages, "FILE ", *destination, " ALREADY EXISTS");
    ConfirmOrEnd(messages, "OVERWRITE", force);
  }
  return result;
}

}  // namespace filter
