// DOS names as text: drive C: is the host's root, "\" separates directories, device
// names stand for host devices, and a name expands to its full path the DOS way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/short_string.h"

namespace platform {

/// The reserved DOS device names, in the order the device test compares them.
enum class Device {
  kNone,
  kCon,
  kPrn,
  kNul,
  kLpt1,
  kLpt2,
  kLpt3,
  kLpt4,
  kCom1,
  kCom2,
  kCom3,
  kCom4,
  kAux,
  kClock,
};

/// The device a whole name names (any letter case), or kNone: "con" and "NUL" are
/// devices, "con.txt", "c:\nul" and "aux:" are not.
Device DeviceOf(std::string_view name);

/// A name expanded the DOS way, its components from the root with the letters as the
/// host spells the working directory and as the name was written after it.
struct Expansion {
  char drive = 'C';
  std::vector<std::string> components;
  /// True when a relative name met a working directory that no longer exists: the
  /// components then begin with the path it had, for the messages only.
  bool workingDirectoryLost = false;
};

/// Expands a name: a missing drive or directory is taken from the current ones (drive
/// C:, the host's working directory), "." and ".." are resolved.
Expansion ExpandName(std::string_view name);

/// The whole full path of an expansion, in capital letters, however long it is.
std::string FullPathText(const Expansion& expansion);

/// Expands a name the DOS way: drive, colon, directories from the root and name, with
/// "." and ".." resolved, a missing drive or directory taken from the current ones, in
/// capital letters, cut to 255 characters. The current drive is C:, its current
/// directory the host's.
String255 FullPath(std::string_view name);

/// The directory part of a path: from its start up to and including the last backslash
/// or colon (empty when there is none).
String255 DirectoryPart(std::string_view path);

/// Writes a host directory the DOS way: "/usr/bin" is "C:\USR\BIN".
std::string DosDirectoryFor(std::string_view hostPath);

/// The directories of the host's PATH that a DOS path can spell, in order: split at ":",
/// empty entries and those holding ";" or "\" dropped. Written each by DosDirectoryFor
/// and joined with ";", they are PATH the DOS way.
std::vector<std::string> HostPathDirectories();

}  // namespace platform
