/*
 * Settles the name of the translation table in steps that each end the run on failure, so a return
 * means that the file could be opened when probed.
 */
#include "filter/table_locate.h"

#include "common/file_probe.h"
#include "common/names.h"
#include "filter/source_checks.h"
#include "platform/run.h"

namespace filter {

void CheckTableFile(const common::Messages& messages, platform::String255* name,
                    std::string_view defaultName) {
  // These messages are written without the I/O check.
  const common::Messages unchecked = messages.Unchecked();
  if (name->empty()) *name = defaultName;
  if (!common::ValidateFileName(messages, *name)) platform::EndRun();
  // Devices are turned away before the path is completed, so the message shows the name as typed
  // or defaulted.
  if (common::IsDeviceName(*name)) {
    common::WriteLine(unchecked, *name, " IS NOT ACCEPTABLE AS TRANSLATION TABLE");
    platform::EndRun();
  }
  *name = common::FullLowerCasePath(*name);
  int code = 0;
  if (common::CanOpenFile(*name, &code)) return;
  WriteOpenFailure(unchecked, "TRANSLATION TABLE ", *name, code);
  platform::EndRun();
}

}  // namespace filter
