// Whether two names, or two handles, lead to one host file: by name, and by device and
// inode through links, hard links, /dev/fd and /proc.
#pragma once

#include <string_view>

namespace platform {

/// True when the names of two files (not devices) lead to one host file, through a link,
/// a hard link, /dev/fd or /proc. The source is held open meanwhile, so that a name
/// through a descriptor sees it where the translation will have it.
bool SameHostFile(std::string_view source, std::string_view destination);

/// True when the standard handle is the very regular file that the name leads to.
bool HandleIsFile(int handle, std::string_view name);

/// True when two handles are one regular file.
bool HandlesAreOneRegularFile(int a, int b);

/// True when two handles lead to one file, pipe or terminal.
bool HandlesShareOneFile(int a, int b);

}  // namespace platform
