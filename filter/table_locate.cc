#include "filter/table_locate.h"

#include "common/file_messages.h"
#include "common/file_probe.h"
#include "common/names.h"
#include "platform/run.h"

namespace filter {

void CheckTableFile(const common::Messages& messages, NamedFile* table,
                    std::string_view defaultName) {
  // These messages are written without the I/O check.
  const common::Messages unchecked = messages.Unchecked();
  if (table->name.empty()) *table = NamedFile::Bind(defaultName);
  if (!common::ValidateFileName(messages, table->name)) platform::EndRun();
  if (common::IsDeviceName(table->name)) {
    common::WriteLine(unchecked, table->name, " IS NOT ACCEPTABLE AS TRANSLATION TABLE");
    platform::EndRun();
  }
  table->name = common::FullLowerCasePath(table->name);
  int code = 0;
  if (common::CanOpenFile(table->file, &code)) return;
  common::WriteOpenFailure(unchecked, "TRANSLATION TABLE ", table->name, code);
  platform::EndRun();
}

}  // namespace filter
