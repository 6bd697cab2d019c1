// One host file per DOS name. The first time a run meets a name's full path, the layer
// decides which host entry it stands for; every later step of the run (probe, open,
// create, delete, stamp) acts on that entry under its host spelling, so another letter
// case, a cut path or a lost working directory never leads to a file nobody named.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/short_string.h"

namespace platform {

/// Where a DOS name leads on the host.
struct HostName {
  Device device = Device::kNone;
  /// The host path of a file (empty for a device and after an error).
  std::string path;
  /// 0, or the DOS error that every operation on the name gives: 3 for another drive, a
  /// full path over 255 characters, a name the command line cut, or a relative name in a
  /// working directory that has gone; 2 or 3 for a "/" in a component.
  int error = 0;
  /// True when the entry found is a symbolic link: the path is then the file it leads
  /// to, or the link itself when it leads nowhere (danglingLink).
  bool link = false;
  bool danglingLink = false;
};

/// Maps a DOS name onto the host through its binding. A file name is bound the first time
/// its full path is met in the run: from the real working directory (or the root) the
/// components as written lead to the entry spelled exactly so, else to the first entry in
/// byte order that differs only in the case of A to Z; a symbolic link to an existing
/// entry stands for the file it leads to. Any later spelling of that full path leads to
/// the same entry; a name whose entry did not exist leads into the directory bound then,
/// under the last component as this call writes it, until the run creates it.
HostName ResolveHostName(std::string_view name);

/// Records that the run created the file of the name at the host path: later calls lead
/// there, whatever the case of their spelling.
void BindCreatedFile(std::string_view name, const std::string& path);

/// A command-line parameter as the programs hold a name: its first 255 bytes. A longer
/// one is cut, and the cut name is bound to fail with 3, so that nothing is opened,
/// created or deleted under a name the user did not type.
String255 NameParameter(std::string_view parameter);

/// The first regular file of the name in the working directory or in a directory of
/// PATH, as a DOS name (the directory as DosDirectoryFor writes it, a backslash, the name),
/// bound to the host file it was found as; empty when there is none.
String255 FindOnPath(std::string_view name);

/// Forgets every binding (tests that use one name for several files).
void ForgetHostNames();

}  // namespace platform
