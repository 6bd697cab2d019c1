/*
 * Finds tables by name and gathers what a listing shows. TableDirectories fixes the search order,
 * and both LocateTable and InstalledTables go through the directories in the order given, so an
 * earlier directory hides a later one's table of the same name. CharacterSets stands apart: it
 * probes iconv and reads glibc's converter configuration. Directories that do not exist contribute
 * nothing, and no error is raised for them.
 */
#include "xlt/tables.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#ifndef XLT_TABLE_DIR
#define XLT_TABLE_DIR "/usr/local/share/xlt"
#endif
#ifndef XLT_TABLE_DIR_FROM_PROGRAM
#define XLT_TABLE_DIR_FROM_PROGRAM "../share/xlt"
#endif

namespace xlt {
namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a link to a table counts; a directory or a failed call does not.
bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    // Empty parts are dropped: "a::b" gives a and b, and an empty text gives nothing.
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// What a table's header says it is: the first sentence that says what it converts or
// turns (over as many comment rows as it takes), without its "It" and its full stop; or
// the first comment at all.
std::string Description(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, first, sentence;
  for (int rows = 0; rows < 16 && std::getline(in, line); ++rows) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with('!')) break;
    std::string text = line.substr(1);
    text.erase(0, text.find_first_not_of(' '));
    if (first.empty()) first = text;
    if (sentence.empty()) {
      if (!text.starts_with("It converts ") && !text.starts_with("It turns ")) continue;
      sentence = text.substr(3);
    } else {
      sentence += " " + text;
    }
    // The sentence ends at a full stop before a blank or the end of the row.
    for (size_t stop = sentence.find('.'); stop != std::string::npos; stop = sentence.find('.', stop + 1)) {
      // The stop in a name such as ANSI_X3.4-1968 is followed by a 4 and does not end the
      // sentence.
      if (stop + 1 == sentence.size() || sentence[stop + 1] == ' ') {
        sentence.resize(stop);
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        return sentence;
      }
    }
  }
  // Without a closing full stop, what was gathered so far is the answer; a file that does not open
  // gives an empty string.
  return sentence.empty() ? first : sentence;
}

// The directories of glibc's character set converters.
std::vector<std::string> ConverterDirectories() {
  std::vector<std::string> directories;
  // These come first because CharacterSets stops at the first directory with a gconv-modules file.
  if (const char* path = std::getenv("GCONV_PATH")) directories = Split(path, ':');
  for (const char* known : {"/usr/lib/x86_64-linux-gnu/gconv", "/usr/lib/aarch64-linux-gnu/gconv",
                            "/usr/lib64/gconv", "/usr/lib/gconv"}) {
    directories.emplace_back(known);
  }
  return directories;
}

// Adds the names of a gconv-modules file: the aliases and the sets that modules convert.
void AddCharacterSets(const std::string& file, std::set<std::string>* names) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, first, second;
    if (!(words >> kind >> first) || kind.starts_with('#')) continue;
    words >> second;
    // "IBM437//" is entered as IBM437, while "ISO-10646/UCS4/" still has a slash after trimming
    // and is left out, as is INTERNAL, glibc's own intermediate form.
    auto add = [names](std::string name) {
      while (name.ends_with('/')) name.pop_back();
      if (!name.empty() && name != "INTERNAL" && name.find('/') == std::string::npos) {
        names->insert(name);
      }
    };
    if (kind == "alias") {
      add(first);
    } else if (kind == "module") {
      add(first);
      add(second);
    }
  }
}

}  // namespace

std::vector<std::string> TableDirectories() {
  std::vector<std::string> directories;
  if (const char* tables = std::getenv("XLT_TABLES")) directories = Split(tables, ':');
  // Where the tables lie beside the installed program, wherever a package put both.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Normalized so that the comparison as text works: a program in /usr/local/bin gives
    // /usr/local/share/xlt, and where that is also the default directory it is not listed twice.
    const fs::path beside = (program.parent_path() / XLT_TABLE_DIR_FROM_PROGRAM).lexically_normal();
    if (beside != fs::path(XLT_TABLE_DIR) && fs::is_directory(beside, error)) directories.push_back(beside.string());
  }
  directories.emplace_back(XLT_TABLE_DIR);
  return directories;
}

std::optional<std::string> LocateTable(std::string_view name,
                                       const std::vector<std::string>& directories) {
  const std::string given(name);
  // A path is returned even if nothing is there; ReadTableFile reports that when it opens it.
  if (given.find('/') != std::string::npos || IsFile(given)) return given;
  for (const std::string& directory : directories) {
    // The directory outweighs the suffix: NAME.xlt in an earlier one wins over NAME in a later
    // one.
    for (const std::string& candidate : {given, given + ".xlt"}) {
      const std::string path = directory + "/" + candidate;
      if (IsFile(path)) return path;
    }
  }
  return std::nullopt;
}

std::vector<InstalledTable> InstalledTables(const std::vector<std::string>& directories) {
  std::vector<InstalledTable> tables;
  std::set<std::string> seen;
  for (const std::string& directory : directories) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored)) {
      const std::string file = entry.path().filename().string();
      if (file.ends_with(".xlt") && IsFile(entry.path().string())) names.push_back(file);
    }
    // The iterator gives no set order. Sorting is within a directory, so the whole list need not
    // be alphabetical across several.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
      const std::string name = file.substr(0, file.size() - 4);
      // insert says whether the name is new, so only the table that wins has its header read.
      if (seen.insert(name).second) tables.push_back({name, Description(directory + "/" + file)});
    }
  }
  return tables;
}

std::vector<std::string> CharacterSets() {
  // A set both orders the names and drops those found twice, as between the built-in list and the
  // aliases.
  std::set<std::string> names;
  // The sets that the library converts without a module of its own.
  for (const char* builtin : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "UTF-32", "UTF-32BE",
                              "UTF-32LE", "UCS-2", "UCS-2BE", "UCS-2LE", "UCS-4", "UCS-4BE",
                              "UCS-4LE", "UTF-7", "ANSI_X3.4-1968", "ASCII", "US-ASCII"}) {
    // Opened only to learn whether the library knows the set; one it does not know is left out.
    iconv_t probe = iconv_open("UTF-8", builtin);
    if (probe == reinterpret_cast<iconv_t>(-1)) continue;
    iconv_close(probe);
    names.insert(builtin);
  }
  for (const std::string& directory : ConverterDirectories()) {
    if (!IsFile(directory + "/gconv-modules")) continue;
    AddCharacterSets(directory + "/gconv-modules", &names);
    std::vector<std::string> more;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory + "/gconv-modules.d", ignored)) {
      if (entry.path().extension() == ".conf") more.push_back(entry.path().string());
    }
    std::sort(more.begin(), more.end());
    for (const std::string& file : more) AddCharacterSets(file, &names);
    break;  // the first directory that has a configuration is the one iconv reads
  }
  return {names.begin(), names.end()};
}

}  // namespace xlt
