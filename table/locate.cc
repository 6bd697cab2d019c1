/*
 * Settles one table file in two coupled values, the name's text and the file bound to it: an empty
 * name fills both from the default, and the bound file then decides whether the table opens.
 */
#include "table/locate.h"

#include <utility>

#include "common/file_probe.h"
#include "common/names.h"
#include "platform/host_names.h"

namespace table {

TableLocation LocateTableFile(std::string_view defaultName, DefaultTableSearch search,
                              platform::String255* name, platform::BoundFile* file) {
  using Problem = TableLocation::Problem;
  if (name->empty()) {
    if (search == DefaultTableSearch::kWorkingDirectory) {
      *name = defaultName;
      *file = platform::BindName(defaultName);
    } else {
      platform::FoundOnPath found = platform::FindOnPath(defaultName);
      // Returning here leaves *name empty and *file as it came in.
      if (found.name.empty()) return {Problem::kNoDefaultTable};
      *name = found.name;
      *file = std::move(found.file);
    }
  }
  // Checked before the path is expanded, so "NUL" comes back as typed.
  if (common::IsDeviceName(*name)) return {Problem::kDevice};
  *name = common::FullLowerCasePath(*name);
  TableLocation location;
  if (!common::CanOpenFile(*file, &location.openResult)) location.problem = Problem::kDoesNotOpen;
  return location;
}

}  // namespace table
