#include "common/file_probe.h"

#include "platform/ascii_case.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/run.h"

namespace common {

bool CanOpenFile(std::string_view name, int* code) {
  platform::DosFile file;
  *code = platform::OpenForReading(name, &file);
  if (*code != 0) return false;
  platform::xCheck(platform::CloseFile(file));
  return true;
}

platform::String255 FullLowerCasePath(std::string_view name) {
  // The name as typed decides which host file it stands for; the lower-case form that
  // the programs go on with then leads to that file.
  platform::ResolveHostName(name);
  return platform::String255(platform::LowerCase(platform::FullPath(name)));
}

}  // namespace common
