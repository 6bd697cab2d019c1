#include "platform/host_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/host_files.h"

namespace platform {
namespace {

constexpr size_t kLongestFullPath = 255;

// What a full path was bound to.
struct Binding {
  int error = 0;
  bool existed = false;   // the entry was there when it was bound, or the run created it
  std::string path;       // the entry's host path, when it existed
  std::string directory;  // otherwise the host path of its directory
  bool link = false;
  bool danglingLink = false;
};

// Keyed by the full lower-case path, the form in which the programs hold every name.
std::unordered_map<std::string, Binding>& Bindings() {
  static std::unordered_map<std::string, Binding> bindings;
  return bindings;
}

std::string KeyOf(const std::string& fullPathText) {
  return LowerCase(String255(fullPathText).view());
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return Host().LinkStat(path, &info) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return Host().Stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

std::string Join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

// The entry of the directory spelled as asked, else the first in byte order that differs
// only in case; empty when there is none.
std::string EntryIn(const std::string& directory, const std::string& name) {
  if (EntryExists(Join(directory, name))) return name;
  std::vector<std::string> names;
  if (Host().ListDirectory(directory, &names) != 0) return {};
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (EqualIgnoringCase(entry, name)) return entry;
  }
  return {};
}

// A symbolic link to an existing entry stands for that entry.
void FollowLink(Binding* binding) {
  struct stat info;
  if (Host().LinkStat(binding->path, &info) != 0 || !S_ISLNK(info.st_mode)) return;
  binding->link = true;
  std::string target;
  if (Host().CanonicalPath(binding->path, &target) == 0) {
    binding->path = std::move(target);
  } else {
    binding->danglingLink = true;
  }
}

// Walks the first `count` components from the root: each is the entry found for it, or
// as written from the first one that is missing on.
struct Walk {
  std::string path = "/";
  bool found = true;
};

Walk WalkComponents(const std::vector<std::string>& parts, size_t count) {
  Walk walk;
  for (size_t i = 0; i < count; ++i) {
    std::string entry = walk.found ? EntryIn(walk.path, parts[i]) : std::string();
    if (entry.empty()) walk.found = false;
    walk.path = Join(walk.path, entry.empty() ? parts[i] : entry);
  }
  return walk;
}

Binding Bind(const Expansion& expansion, size_t fullPathLength) {
  Binding binding;
  if (expansion.drive != 'C' || expansion.workingDirectoryLost ||
      fullPathLength > kLongestFullPath) {
    binding.error = dos::kPathNotFound;
    return binding;
  }
  const std::vector<std::string>& parts = expansion.components;
  for (size_t i = 0; i < parts.size(); ++i) {
    // A "/" inside a component can name no host entry; passing it on would walk elsewhere.
    if (parts[i].find('/') == std::string::npos) continue;
    const bool inExistingDirectory =
        i + 1 == parts.size() && IsHostDirectory(WalkComponents(parts, i).path);
    binding.error = inExistingDirectory ? dos::kFileNotFound : dos::kPathNotFound;
    return binding;
  }
  // The common case costs one system call: the path as written exists.
  std::string exact = "/";
  for (const std::string& part : parts) exact = Join(exact, part);
  if (EntryExists(exact)) {
    binding.existed = true;
    binding.path = std::move(exact);
  } else {
    const size_t leaf = parts.empty() ? 0 : parts.size() - 1;
    Walk directory = WalkComponents(parts, leaf);
    std::string entry =
        directory.found && !parts.empty() ? EntryIn(directory.path, parts[leaf]) : std::string();
    binding.existed = !entry.empty();
    binding.path = binding.existed ? Join(directory.path, entry) : std::string();
    binding.directory = std::move(directory.path);
  }
  if (binding.existed) FollowLink(&binding);
  return binding;
}

}  // namespace

HostName ResolveHostName(std::string_view name) {
  HostName result;
  result.device = DeviceOf(name);
  if (result.device != Device::kNone) return result;
  const Expansion expansion = ExpandName(name);
  const std::string text = FullPathText(expansion);
  auto [it, inserted] = Bindings().try_emplace(KeyOf(text));
  Binding& binding = it->second;
  if (inserted) {
    binding = Bind(expansion, text.size());
  } else if (text.size() > kLongestFullPath || expansion.workingDirectoryLost) {
    // Whatever shares the cut form of a name that does not fit is no file either.
    binding = Binding();
    binding.error = dos::kPathNotFound;
  }
  result.error = binding.error;
  if (result.error != 0) return result;
  result.link = binding.link;
  result.danglingLink = binding.danglingLink;
  // The root always exists, so a missing entry has a last component.
  result.path = binding.existed ? binding.path
                                : Join(binding.directory, expansion.components.back());
  return result;
}

void BindCreatedFile(std::string_view name, const std::string& path) {
  Binding& binding = Bindings()[KeyOf(FullPathText(ExpandName(name)))];
  binding.existed = true;
  binding.path = path;
  binding.link = binding.danglingLink = false;
}

String255 NameParameter(std::string_view parameter) {
  String255 name(parameter);
  if (parameter.size() > static_cast<size_t>(String255::kCapacity) &&
      DeviceOf(name) == Device::kNone) {
    Binding refused;
    refused.error = dos::kPathNotFound;
    Bindings()[KeyOf(FullPathText(ExpandName(name)))] = refused;
  }
  return name;
}

String255 FindOnPath(std::string_view name) {
  if (IsRegularFile(ResolveHostName(name).path)) return String255(name);
  std::string cwd;
  const bool cwdKnown = Host().WorkingDirectory(&cwd) == 0;
  for (const std::string& directory : HostPathDirectories()) {
    std::string dos = DosDirectoryFor(directory);
    if (!dos.ends_with(':') && !dos.ends_with('\\')) dos += '\\';
    dos += name;
    const std::string text = FullPathText(ExpandName(dos));
    if (text.size() > kLongestFullPath) continue;
    std::string hostDirectory = directory;
    if (!directory.starts_with('/')) {
      if (!cwdKnown) continue;
      hostDirectory = Join(cwd, directory);
    }
    const std::string entry = EntryIn(hostDirectory, std::string(name));
    if (entry.empty()) continue;
    Binding binding;
    binding.existed = true;
    binding.path = Join(hostDirectory, entry);
    FollowLink(&binding);
    if (binding.danglingLink || !IsRegularFile(binding.path)) continue;
    Bindings()[KeyOf(text)] = binding;
    return String255(dos);
  }
  return {};
}

void ForgetHostNames() { Bindings().clear(); }

}  // namespace platform
