// One host file per DOS name, decided once. A name is bound when the run first meets it:
// the components as written lead, from the real working directory or the root, to the
// entry spelled exactly so, else to the first entry in byte order that differs only in
// the case of A to Z; the directory found is held open, and every later step of the run
// acts on that entry and no other.
#pragma once

#include <string_view>

#include "platform/bound_file.h"
#include "platform/short_string.h"

namespace platform {

/// Binds a DOS name (a command-line parameter as typed, of any length) to its host
/// entry. A device name binds to the device. A symbolic link to a regular file or a
/// directory binds to the entry it leads to; any other link stays a link, which no
/// operation takes. A missing entry binds to its name in lower case, the form in which
/// the programs hold names, in the directory found. Refused with 3 (path not found): a
/// name typed longer than 255 characters, a full path over 255, another drive, a
/// relative name in a working directory that has gone; with 2 or 3, a "/" in a component.
BoundFile BindName(std::string_view name);

/// A file found along PATH: its DOS name and its binding.
struct FoundOnPath {
  /// Empty when there is none.
  String255 name;
  BoundFile file;
};

/// The first regular file of the name in the working directory or in a directory of
/// PATH, as a DOS name (the directory as DosDirectoryFor writes it, a backslash, the
/// name), bound to the host file it was found as.
FoundOnPath FindOnPath(std::string_view name);

}  // namespace platform
