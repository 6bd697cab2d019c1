// Whether a standard handle, or two handles, lead to one host file: by device and inode,
// through links, hard links, /dev/fd and /proc.
#pragma once

#include "platform/bound_file.h"

namespace platform {

/// True when the standard handle is the very regular file that the name is bound to.
bool HandleIsFile(int handle, const BoundFile& name);

/// True when two handles are one regular file.
bool HandlesAreOneRegularFile(int a, int b);

/// True when two handles lead to one file, pipe or terminal.
bool HandlesShareOneFile(int a, int b);

}  // namespace platform
