/*
 * Turns a DOS name into a drive letter and a list of components, and such a list back into text in
 * capital letters. ExpandName cuts off the drive, starts a relative name's list with the host's
 * working directory, and lets ApplyComponents edit that list in place; FullPathText then joins it,
 * and FullPath fits the result into a String255. The remaining functions work on text alone, apart
 * from HostPathDirectories, which reads the environment.
 */
#include "platform/dos_path.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {
namespace {

// The order must match Device after kNone, because DeviceOf turns an index into a value: LPT1 at
// index 3 becomes kLpt1, which is 4.
constexpr std::array<std::string_view, 13> kDeviceNames = {
    "CON",  "PRN",  "NUL",  "LPT1", "LPT2", "LPT3",  "LPT4",
    "COM1", "COM2", "COM3", "COM4", "AUX",  "CLOCK$",
};

// Splits at backslashes and applies the components to `into`, resolving "." and "..".
void ApplyComponents(std::string_view path, std::vector<std::string>* into) {
  size_t start = 0;
  // A path that ends in a backslash gives one more, empty part here, which is dropped like the one
  // between two backslashes.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing left to remove, so "C:\..\A" is "C:\A".
      if (!into->empty()) into->pop_back();
    } else if (!part.empty() && part != ".") {
      into->emplace_back(part);
    }
    start = end + 1;
  }
}

// The components of a host path, in its spelling.
std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

Device DeviceOf(std::string_view name) {
  // The longest device name, CLOCK$, has six characters.
  if (name.size() > 6) return Device::kNone;
  const std::string upper = UpperCase(name);
  for (size_t i = 0; i < kDeviceNames.size(); ++i) {
    if (upper == kDeviceNames[i]) return static_cast<Device>(i + 1);
  }
  return Device::kNone;
}

Expansion ExpandName(std::string_view name) {
  Expansion result;
  std::string_view rest = name;
  bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                  ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (hasDrive) {
    result.drive = UpperChar(rest[0]);
    rest.remove_prefix(2);
  }
  bool fromRoot = !rest.empty() && rest[0] == '\\';
  // Only drive C: has a current directory other than its root.
  if (!fromRoot && result.drive == 'C') {
    std::string cwd;
    // A failed call may still have filled cwd with the path the directory had, so the components
    // are taken from it either way.
    if (host::WorkingDirectory(&cwd) != 0) result.workingDirectoryLost = true;
    result.components = HostComponents(cwd);
  }
  ApplyComponents(rest, &result.components);
  return result;
}

std::string FullPathText(const Expansion& expansion) {
  std::string path = {expansion.drive, ':'};
  // Each component brings its own backslash in front, so only the bare root, with no components,
  // needs one added: "C:\".
  if (expansion.components.empty()) path += '\\';
  for (const std::string& part : expansion.components) path += "\\" + part;
  return UpperCase(path);
}

String255 FullPath(std::string_view name) { return String255(FullPathText(ExpandName(name))); }

String255 DirectoryPart(std::string_view path) {
  size_t last = path.find_last_of("\\:");
  // The separator stays in the result: "C:\A\B" gives "C:\A\" and "C:A" gives "C:".
  return String255(last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1));
}

std::string DosDirectoryFor(std::string_view hostPath) {
  // Only an absolute path gets the drive; "bin/x" becomes just "BIN\X".
  std::string result = hostPath.starts_with('/') ? "C:" : "";
  for (char c : hostPath) result += c == '/' ? '\\' : UpperChar(c);
  if (result == "C:") result += '\\';
  return result;
}

std::vector<std::string> HostPathDirectories() {
  std::vector<std::string> directories;
  const char* value = std::getenv("PATH");
  if (!value) return directories;
  std::string_view host = value;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find(':', start);
    if (end == std::string_view::npos) end = host.size();
    std::string_view entry = host.substr(start, end - start);
    // Split again at its ";", such an entry would name other directories.
    if (!entry.empty() && entry.find_first_of(";\\") == std::string_view::npos) {
      directories.emplace_back(entry);
    }
    start = end + 1;
  }
  return directories;
}

}  // namespace platform
