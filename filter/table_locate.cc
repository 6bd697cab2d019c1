#include "filter/table_locate.h"

#include "common/file_messages.h"
#include "common/names.h"
#include "platform/run.h"
#include "table/locate.h"

namespace filter {

void CheckTableFile(const common::Messages& messages, NamedFile* table,
                    std::string_view defaultName) {
  // The default name is a valid one; only a name typed can fail the name check.
  if (!table->name.empty() && !common::ValidateFileName(messages, table->name)) {
    platform::EndRun();
  }
  const table::TableLocation location = table::LocateTableFile(
      defaultName, table::DefaultTableSearch::kWorkingDirectory, &table->name, &table->file);
  // These messages are written without the I/O check.
  const common::Messages unchecked = messages.Unchecked();
  switch (location.problem) {
    case table::TableLocation::Problem::kNone:
      return;
    case table::TableLocation::Problem::kDevice:
      common::WriteLine(unchecked, table->name, " IS NOT ACCEPTABLE AS TRANSLATION TABLE");
      break;
    case table::TableLocation::Problem::kDoesNotOpen:
      common::WriteOpenFailure(unchecked, "TRANSLATION TABLE ", table->name, location.openResult);
      break;
    case table::TableLocation::Problem::kNoDefaultTable:
      break;  // the default is not looked for along PATH
  }
  platform::EndRun();
}

}  // namespace filter
