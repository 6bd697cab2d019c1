#include "filter/destination.h"

#include "common/file_probe.h"
#include "common/names.h"
#include "common/prompts.h"
#include "filter/open_destination.h"
#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/run.h"

namespace filter {
namespace {

using common::WriteLine;

// Whether source and destination are one file: the same name, or (where the host has
// links, which DOS never had) the same host file under another name.
bool IsSameFile(const NamedFile& source, const NamedFile& destination) {
  return platform::LowerCase(source.name) == platform::LowerCase(destination.name) ||
         source.file.SameFileAs(destination.file);
}

// Says that the run waits for the file, and for which process, as long as it waits.
platform::WaitingFor SayWaiting(const common::Messages& messages, std::string_view name) {
  return [&messages, name](const platform::LockHolder& holder) {
    if (holder.pid == 0) {
      WriteLine(messages, "WAITING FOR ", name, ", IN USE BY ANOTHER RUN");
    } else if (holder.program.empty()) {
      WriteLine(messages, "WAITING FOR ", name, ", IN USE BY ANOTHER RUN (PROCESS ", holder.pid, ")");
    } else {
      WriteLine(messages, "WAITING FOR ", name, ", IN USE BY ANOTHER RUN (PROCESS ", holder.pid,
                " ", holder.program, ")");
    }
  };
}

// Makes the work file the run's own, waiting while another run in the directory uses it;
// true when an earlier run left it behind. A name that cannot be the work file (a link,
// a directory, a file of someone else, a directory that may not be written) ends the run
// with the refusal the translation would have met.
bool ClaimWorkFileOrEnd(const common::Messages& messages, const NamedFile& workFile,
                   InPlace* inPlace, bool* waited) {
  const int error = inPlace->workFile.Claim(workFile.file, SayWaiting(messages, workFile.name),
                                            &inPlace->workFileLeftBehind, waited);
  if (error != 0) {
    ReportRefusal(messages, workFile.name, error);
    platform::EndRun();
  }
  return inPlace->workFileLeftBehind;
}

// Asks the question unless force answers it; a no ends the run silently.
void ConfirmOrEnd(const common::Messages& messages, std::string_view question, bool force) {
  common::FlushKeyboard();
  if (!force && !common::AskYesNo(messages, question, 'N')) platform::EndRun();
}

}  // namespace

Destination CheckDestination(const common::Messages& messages, const NamedFile& source,
                             NamedFile* destination, bool force, InPlaceCheck inPlaceCheck,
                             InPlace* inPlace) {
  Destination result;
  for (;;) {
    if (!common::ValidateFileName(messages, destination->name)) platform::EndRun();
    if (!common::IsDeviceName(destination->name)) {
      destination->name = common::FullLowerCasePath(destination->name);
    }
    result.isFile = platform::DeviceOf(destination->name) != platform::Device::kCon;
    if (!result.isFile) return result;
    if (!IsSameFile(source, *destination)) break;
    if (result.workFileUsed) {
      // The work file itself given as the source: translating it into itself would
      // destroy it, and with /f the check would repeat without end.
      WriteLine(messages, "FILE ", source.name, " IS THE WORK FILE AND CANNOT BE ITS OWN DESTINATION");
      platform::EndRun();
    }
    WriteLine(messages, "SAME SOURCE AND DESTINATION ", source.name);
    ConfirmOrEnd(messages, "IS THIS ACCEPTABLE TO YOU", force);
    if (inPlaceCheck) inPlaceCheck(messages, source);
    result.workFileUsed = true;
    *destination = NamedFile::Bind(WorkFileName);
  }
  bool exists = false;
  if (result.workFileUsed) {
    // Another run rewriting the same file, from any directory, goes first.
    inPlace->sourceLock.Take(source.file, SayWaiting(messages, source.name), &result.waited);
    exists = ClaimWorkFileOrEnd(messages, *destination, inPlace, &result.waited);
  } else {
    int code = 0;
    exists = common::CanOpenFile(destination->file, &code);
  }
  if (!force && exists) {
    WriteLine(messages, "FILE ", destination->name, " ALREADY EXISTS");
    ConfirmOrEnd(messages, "OVERWRITE", force);
  }
  return result;
}

}  // namespace filter
