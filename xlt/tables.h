// The tables that -T names, and what -l lists: the installed tables and the character
// sets the C library converts between.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlt {

/// Where the tables are looked for: the directories of XLT_TABLES (split at ":"), then
/// the tables installed beside the program (share/xlt of its prefix, wherever a package
/// put it), then the directory the build installs them in.
std::vector<std::string> TableDirectories();

/// The file a table name stands for: the name itself when it holds a "/" or names a file
/// of the current directory, else NAME or NAME.xlt in the first of the directories that
/// has it; nothing when there is none.
std::optional<std::string> LocateTable(std::string_view name,
                                       const std::vector<std::string>& directories);

/// An installed table: its name for -T and what its header says it converts.
struct InstalledTable {
  std::string name;
  std::string description;
};

/// The tables of the directories, each name once (the first directory wins), in order.
std::vector<InstalledTable> InstalledTables(const std::vector<std::string>& directories);

/// The names of the character sets the C library's iconv knows, in order: those it has
/// built in, and those its configuration (gconv-modules) lists.
std::vector<std::string> CharacterSets();

}  // namespace xlt
