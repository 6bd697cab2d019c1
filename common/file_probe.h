// The open probe and the full lower-case path: how the programs tell that a file can be
// read, and the form in which they hold and compare file names.
#pragma once

#include <string_view>

#include "platform/bound_file.h"
#include "platform/short_string.h"

namespace common {

/// Opens the bound file for reading and closes it again at once. Returns true when it
/// opened; *code receives the I/O result. A failing close is the run-time error stop.
bool CanOpenFile(const platform::BoundFile& file, int* code);

/// The name expanded to drive, colon, directories and name, then lower-cased
/// ("Text.Doc" in C:\WORK is "c:\work\text.doc"). Device names are expanded too. It is
/// text only: which host file a name stands for is its binding's business.
platform::String255 FullLowerCasePath(std::string_view name);

}  // namespace common
