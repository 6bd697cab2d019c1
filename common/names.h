// File names and devices: the DOS file-name rules and the reserved device names.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/messages.h"
#include "platform/short_string.h"

namespace common {

/// The characters allowed anywhere in a name: bit n of byte n / 8 is set for code n.
extern const uint8_t FileNameChars[32];

/// Checks a name by the DOS rules (8.3, allowed characters, reserved names). A refusal
/// writes its one message line and returns false; nothing else happens.
bool ValidateFileName(const Messages& messages, std::string_view name);

/// True when the whole name, upper-cased, is a reserved device name.
bool IsDeviceName(std::string_view name);

}  // namespace common
