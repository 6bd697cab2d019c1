#include "filter/open_destination.h"

#include "platform/console.h"
#include <unistd.h>

#include "platform/dos_error.h"

namespace filter {

bool ReportRefusal(const common::Messages& messages, std::string_view name, int code) {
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
  return true;
}

bool OpenTextDestination(const common::Messages& messages, platform::TextOut* stream,
                         std::string_view name, bool destinationIsFile, bool directScreen,
                         std::span<char> buffer) {
  common::FlushMessages(messages);
  platform::DosFile file;
  int code = 0;
  if (destinationIsFile) {
    code = platform::CreateForWriting(name, &file);
  } else if (directScreen) {
    code = platform::CreateForWriting("con", &file);  // the console: standard error
  } else {
    file = platform::DosFile::Standard(platform::kStandardOutput);
  }
  if (code != 0) return ReportRefusal(messages, name, code);
  // A person at the console sees each line as it is written.
  bool console = !destinationIsFile && isatty(file.fd()) == 1;
  stream->Attach(std::move(file), buffer,
                 console ? platform::Flushing::kEachLine : platform::Flushing::kWhenFull);
  return false;
}

bool OpenBinaryDestination(const common::Messages& messages, platform::DosFile* file,
                           std::string_view name) {
  int code = platform::CreateForWriting(name, file);
  return code != 0 && ReportRefusal(messages, name, code);
}

}  // namespace filter
