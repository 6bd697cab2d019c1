#include "filter/table_locate.h"

#include "common/file_probe.h"
#include "common/names.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run.h"

namespace filter {

void CheckTableFile(const common::Messages& messages, platform::String255* name,
                    std::string_view defaultName) {
  // These messages are written without the I/O check.
  const common::Messages unchecked = messages.Unchecked();
  if (name->empty()) *name = defaultName;
  if (!common::ValidateFileName(messages, *name)) platform::EndRun();
  if (common::IsDeviceName(*name)) {
    common::WriteLine(unchecked, *name, " IS NOT ACCEPTABLE AS TRANSLATION TABLE");
    platform::EndRun();
  }
  *name = common::FullLowerCasePath(*name);
  int code = 0;
  if (common::CanOpenFile(*name, &code)) return;
  switch (code) {
    case platform::dos::kFileNotFound:
      common::WriteLine(unchecked, "TRANSLATION TABLE ", *name, " NOT FOUND");
      break;
    case platform::dos::kPathNotFound:
      common::WriteLine(unchecked, "PATH ", platform::DirectoryPart(*name), " NOT FOUND");
      break;
    case platform::dos::kAccessDenied:
      common::WriteLine(unchecked, *name, " IS A DIRECTORY");
      break;
    default:
      common::WriteLine(unchecked, "FILE ", *name, " IS NOT AVAILABLE");
      common::WriteLine(unchecked, "SYSTEM RUN-TIME ERROR NUMBER ", code);
      break;
  }
  platform::EndRun();
}

}  // namespace filter
