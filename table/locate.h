// Settling which file is a program's translation table: the name given, or the
// program's default name, looked for in the working directory alone or also along PATH.
// The finding is returned as data; each program words its refusal.
#pragma once

#include <string_view>

#include "platform/bound_file.h"
#include "platform/short_string.h"

namespace table {

/// Where the default name of a table is looked for when no name is given.
enum class DefaultTableSearch {
  /// In the working directory only (trline, trbyte).
  kWorkingDirectory,
  /// In the working directory, then in each directory of PATH (trpipe).
  kAlongPath,
};

/// What settling the table found.
struct TableLocation {
  enum class Problem {
    /// The table file opens.
    kNone,
    /// No file of the default name along PATH.
    kNoDefaultTable,
    /// The name is a device name.
    kDevice,
    /// The file does not open for reading.
    kDoesNotOpen,
  };
  Problem problem = Problem::kNone;
  /// kDoesNotOpen: the I/O result of the open.
  int openResult = 0;
};

/// Settles the table in *name and *file, the name as given and bound when the run met it.
/// An empty name becomes the default name bound in the working directory, or the first
/// regular file of that name in the working directory or along PATH, as the DOS name it
/// was found by and bound there. A device name stays as it is (kDevice); any other name
/// becomes its full lower-case path, and the bound file is probed by opening it.
TableLocation LocateTableFile(std::string_view defaultName, DefaultTableSearch search,
                              platform::String255* name, platform::BoundFile* file);

}  // namespace table
