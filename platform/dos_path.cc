#include "platform/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host_files.h"

namespace platform {
namespace {

constexpr std::array<std::string_view, 13> kDeviceNames = {
    "CON",  "PRN",  "NUL",  "LPT1", "LPT2", "LPT3",  "LPT4",
    "COM1", "COM2", "COM3", "COM4", "AUX",  "CLOCK$",
};

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

// Splits at backslashes and applies the components to `into`, resolving "." and "..".
void ApplyComponents(std::string_view path, std::vector<std::string>* into) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!into->empty()) into->pop_back();
    } else if (!part.empty() && part != ".") {
      into->emplace_back(part);
    }
    start = end + 1;
  }
}

std::vector<std::string> WorkingDirectoryComponents() {
  std::string cwd;
  std::vector<std::string> parts;
  if (Host().WorkingDirectory(&cwd) != 0) return parts;
  size_t start = 0;
  while (start < cwd.size()) {
    size_t end = cwd.find('/', start);
    if (end == std::string::npos) end = cwd.size();
    if (end > start) parts.push_back(cwd.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The expansion with the letters as written: the drive letter (upper case) and the
// components from the root.
struct Expansion {
  char drive = 'C';
  std::vector<std::string> components;
};

Expansion Expand(std::string_view name) {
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
  if (!fromRoot && result.drive == 'C') result.components = WorkingDirectoryComponents();
  ApplyComponents(rest, &result.components);
  return result;
}

std::string JoinHost(const std::vector<std::string>& components, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += "/" + components[i];
  return path.empty() ? "/" : path;
}

bool HostEntryExists(const std::string& path) {
  struct stat info;
  return Host().Stat(path, &info) == 0;
}

bool HostDirectoryExists(const std::string& path) {
  struct stat info;
  return Host().Stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of `directory` that matches `component` without regard to case: the first
// in byte order; empty when there is none.
std::string CaseInsensitiveMatch(const std::string& directory, const std::string& component) {
  std::vector<std::string> names;
  if (Host().ListDirectory(directory, &names) != 0) return {};
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (EqualIgnoringAsciiCase(entry, component)) return entry;
  }
  return {};
}

// The host path of the first `count` components: exact when it exists, otherwise
// matched component by component without regard to case.
std::string ResolveComponents(const std::vector<std::string>& parts, size_t count) {
  std::string exact = JoinHost(parts, count);
  if (HostEntryExists(exact)) return exact;
  std::string path;
  bool walking = true;
  for (size_t i = 0; i < count; ++i) {
    std::string candidate = path + "/" + parts[i];
    if (walking && !HostEntryExists(candidate)) {
      std::string match = CaseInsensitiveMatch(path.empty() ? "/" : path, parts[i]);
      if (match.empty()) {
        walking = false;  // nothing below a missing entry exists
      } else {
        candidate = path + "/" + match;
      }
    }
    path = std::move(candidate);
  }
  return path.empty() ? "/" : path;
}

}  // namespace

Device DeviceOf(std::string_view name) {
  if (name.size() > 6) return Device::kNone;
  std::string upper = UpperAscii(name);
  for (size_t i = 0; i < kDeviceNames.size(); ++i) {
    if (upper == kDeviceNames[i]) return static_cast<Device>(i + 1);
  }
  return Device::kNone;
}

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperChar(c);
  return result;
}

std::string LowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

String255 FullPath(std::string_view name) {
  Expansion expansion = Expand(name);
  std::string path = {expansion.drive, ':'};
  if (expansion.components.empty()) path += '\\';
  for (const std::string& part : expansion.components) path += "\\" + part;
  return String255(UpperAscii(path));
}

String255 DirectoryPart(std::string_view path) {
  size_t last = path.find_last_of("\\:");
  return String255(last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1));
}

std::string DosDirectoryFor(std::string_view hostPath) {
  std::string result = hostPath.starts_with('/') ? "C:" : "";
  for (char c : hostPath) result += c == '/' ? '\\' : UpperChar(c);
  if (result == "C:") result += '\\';
  return result;
}

std::string DosPathList() {
  const char* value = std::getenv("PATH");
  if (!value) return {};
  std::string_view host = value;
  std::string list;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find(':', start);
    if (end == std::string_view::npos) end = host.size();
    if (end > start) {
      if (!list.empty()) list += ';';
      list += DosDirectoryFor(host.substr(start, end - start));
    }
    start = end + 1;
  }
  return list;
}

std::string ExactHostPath(std::string_view name) {
  if (DeviceOf(name) != Device::kNone) return {};
  Expansion expansion = Expand(name);
  if (expansion.drive != 'C') return {};
  for (const std::string& part : expansion.components) {
    if (part.find('/') != std::string::npos) return {};
  }
  return JoinHost(expansion.components, expansion.components.size());
}

HostName ResolveHostName(std::string_view name) {
  HostName result;
  result.device = DeviceOf(name);
  if (result.device != Device::kNone) return result;

  Expansion expansion = Expand(name);
  if (expansion.drive != 'C') {
    result.error = dos::kPathNotFound;
    return result;
  }
  const std::vector<std::string>& parts = expansion.components;
  // A "/" inside a component can name no host entry; passing it on would walk elsewhere.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].find('/') == std::string::npos) continue;
    bool inExistingDirectory =
        i + 1 == parts.size() && HostDirectoryExists(ResolveComponents(parts, i));
    result.error = inExistingDirectory ? dos::kFileNotFound : dos::kPathNotFound;
    return result;
  }
  result.path = ResolveComponents(parts, parts.size());
  return result;
}

}  // namespace platform
