#include "platform/host_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/host_files.h"

namespace platform {
namespace {

constexpr size_t kLongestFullPath = 255;

std::string Join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

// The first entry of the directory in byte order that differs from the name only in
// case; empty when there is none.
std::string CaseVariantIn(int directory, const std::string& name) {
  std::vector<std::string> names;
  if (host::ListDirectory(directory, &names) != 0) return {};
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (EqualIgnoringCase(entry, name)) return entry;
  }
  return {};
}

// Opens the directory below `parent`, spelled exactly so or else in another case: the
// directory, or null with *error the host's errno.
std::shared_ptr<const HostDirectory> OpenSubdirectory(const HostDirectory& parent,
                                                      const std::string& name, int* error) {
  int fd = Host().Open(parent.fd(), name, O_PATH | O_DIRECTORY, 0);
  if (fd == -ENOENT) {
    const std::string variant = CaseVariantIn(parent.fd(), name);
    if (!variant.empty()) fd = Host().Open(parent.fd(), variant, O_PATH | O_DIRECTORY, 0);
  }
  if (fd < 0) {
    *error = -fd;
    return nullptr;
  }
  *error = 0;
  return std::make_shared<const HostDirectory>(fd);
}

// The directory that holds the last of the components: the whole path as written in one
// call where it exists, else component by component.
std::shared_ptr<const HostDirectory> OpenDirectoryOf(const std::vector<std::string>& parts,
                                                     int* error) {
  std::string exact = "/";
  for (size_t i = 0; i + 1 < parts.size(); ++i) exact = Join(exact, parts[i]);
  std::shared_ptr<const HostDirectory> directory = OpenHostDirectory(exact, error);
  if (directory || !IsMissingEntry(*error)) return directory;
  directory = OpenHostDirectory("/", error);
  for (size_t i = 0; directory && i + 1 < parts.size(); ++i) {
    directory = OpenSubdirectory(*directory, parts[i], error);
  }
  return directory;
}

// Binds the entry of the directory spelled as written, else in another case, else the
// name as it will be created.
BoundFile BindDosEntry(std::shared_ptr<const HostDirectory> directory, const std::string& typed) {
  struct stat info;
  if (host::Stat(directory->fd(), typed, &info, /*noFollow=*/true) == 0) {
    return BindEntry(std::move(directory), typed);
  }
  const std::string variant = CaseVariantIn(directory->fd(), typed);
  return BindEntry(std::move(directory), variant.empty() ? LowerCase(typed) : variant);
}

// True when the binding leads to a regular file.
bool IsRegularFile(const BoundFile& file) {
  return file.found() && !file.link() && S_ISREG(file.identity().st_mode);
}

}  // namespace

BoundFile BindName(std::string_view name) {
  const Device device = DeviceOf(name);
  if (device != Device::kNone) return BoundFile::OfDevice(device);
  // A parameter the programs would cut names no file: nothing is done under its cut form.
  if (name.size() > static_cast<size_t>(String255::kCapacity)) {
    return BoundFile::Refused(dos::kPathNotFound);
  }
  const Expansion expansion = ExpandName(name);
  if (expansion.drive != 'C' || expansion.workingDirectoryLost ||
      FullPathText(expansion).size() > kLongestFullPath) {
    return BoundFile::Refused(dos::kPathNotFound);
  }
  const std::vector<std::string>& parts = expansion.components;
  int error = 0;
  if (parts.empty()) {  // the root itself
    auto root = OpenHostDirectory("/", &error);
    struct stat info;
    if (!root || host::FStat(root->fd(), &info) != 0) return BoundFile::Unreachable(error);
    return BoundFile::Entry(std::move(root), ".", &info);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    // A "/" inside a component can name no host entry; passing it on would walk elsewhere.
    if (parts[i].find('/') == std::string::npos) continue;
    if (i + 1 < parts.size()) return BoundFile::Refused(dos::kPathNotFound);
    const bool inExistingDirectory = OpenDirectoryOf(parts, &error) != nullptr;
    return BoundFile::Refused(inExistingDirectory ? dos::kFileNotFound : dos::kPathNotFound);
  }
  std::shared_ptr<const HostDirectory> directory = OpenDirectoryOf(parts, &error);
  if (!directory) return BoundFile::Unreachable(error);
  return BindDosEntry(std::move(directory), parts.back());
}

FoundOnPath FindOnPath(std::string_view name) {
  BoundFile here = BindName(name);
  if (IsRegularFile(here)) return {String255(name), std::move(here)};
  std::string cwd;
  const bool cwdKnown = host::WorkingDirectory(&cwd) == 0;
  for (const std::string& directory : HostPathDirectories()) {
    std::string dos = DosDirectoryFor(directory);
    if (!dos.ends_with(':') && !dos.ends_with('\\')) dos += '\\';
    dos += name;
    if (FullPathText(ExpandName(dos)).size() > kLongestFullPath) continue;
    std::string hostDirectory = directory;
    if (!directory.starts_with('/')) {
      if (!cwdKnown) continue;
      hostDirectory = Join(cwd, directory);
    }
    // The directory is a name like any other: spelled as PATH has it, else in another case.
    std::vector<std::string> parts;
    for (size_t start = 0; start < hostDirectory.size();) {
      size_t end = hostDirectory.find('/', start);
      if (end == std::string::npos) end = hostDirectory.size();
      if (end > start) parts.push_back(hostDirectory.substr(start, end - start));
      start = end + 1;
    }
    parts.emplace_back(name);
    int error = 0;
    std::shared_ptr<const HostDirectory> opened = OpenDirectoryOf(parts, &error);
    if (!opened) continue;
    BoundFile found = BindDosEntry(std::move(opened), std::string(name));
    if (IsRegularFile(found)) return {String255(dos), std::move(found)};
  }
  return {};
}

}  // namespace platform
