/*
 * Tests readability by really opening the file, and brings names to one spelling for comparison.
 */
#include "common/file_probe.h"

#include "platform/ascii_case.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/run.h"

namespace common {

bool CanOpenFile(const platform::BoundFile& file, int* code) {
  platform::DosFile opened;
  *code = platform::OpenForReading(file, &opened);
  if (*code != 0) return false;
  // Reached only with *code at 0; a close error goes to xCheck, not into *code.
  platform::xCheck(platform::CloseFile(opened));
  return true;
}

platform::String255 FullLowerCasePath(std::string_view name) {
  return platform::String255(platform::LowerCase(platform::FullPath(name)));
}

}  // namespace common
