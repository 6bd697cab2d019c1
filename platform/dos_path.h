// DOS names on the host: drive C: is the host's root, "\" separates directories, device
// names stand for host devices, and every lookup ignores the case of A to Z.
#pragma once

#include <string>
#include <string_view>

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

/// Turns a to z into A to Z; nothing else changes.
std::string UpperAscii(std::string_view text);

/// Turns A to Z into a to z; nothing else changes.
std::string LowerAscii(std::string_view text);

/// Expands a name the DOS way: drive, colon, directories from the root and name, with
/// "." and ".." resolved, a missing drive or directory taken from the current ones, in
/// capital letters. The current drive is C:, its current directory the host's.
String255 FullPath(std::string_view name);

/// The directory part of a path: from its start up to and including the last backslash
/// or colon (empty when there is none).
String255 DirectoryPart(std::string_view path);

/// Writes a host directory the DOS way: "/usr/bin" is "C:\USR\BIN".
std::string DosDirectoryFor(std::string_view hostPath);

/// The host's PATH presented the DOS way: entries split at ":", empty ones dropped, each
/// written as a DOS directory, joined with ";". Empty when PATH is unset.
std::string DosPathList();

/// Where a DOS name lives on the host.
struct HostName {
  Device device = Device::kNone;
  /// The host path of a file (empty for a device).
  std::string path;
  /// 0, or the DOS error that any attempt to open the name gives (3 for another drive).
  int error = 0;
};

/// Maps a DOS name onto the host. A component is matched without regard to the case of
/// A to Z: an entry spelled exactly as asked wins, then the first in byte order that
/// differs only in case, else the component is used as written.
HostName ResolveHostName(std::string_view name);

/// The host path a DOS name maps to exactly as written, before any case-insensitive
/// lookup; empty for devices and unreachable names.
std::string ExactHostPath(std::string_view name);

}  // namespace platform
