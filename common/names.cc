/*
 * Decides whether a typed name is acceptable to DOS and whether it names a device. The name tests
 * run in a fixed order and the first that fails writes its line and returns, so a name with
 * several faults gets one message.
 */
#include "common/names.h"

#include "platform/ascii_case.h"
#include "platform/dos_path.h"

namespace common {

const uint8_t FileNameChars[32] = {
    0x00, 0x00, 0x00, 0x00, 0xFA, 0x63, 0xFF, 0x07, 0xFF, 0xFF, 0xFF,
    0x97, 0xFF, 0xFF, 0xFF, 0x6F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
};

namespace {

// Code 42 (*) is bit 2 of byte 5; 0x63 has that bit clear, so the character is refused.
bool AllowedInName(unsigned char c) { return FileNameChars[c / 8] >> (c % 8) & 1; }

}  // namespace

bool ValidateFileName(const Messages& messages, std::string_view name) {
  // Positions as in the rules: S is the last backslash or colon, D the last dot after it;
  // both count from 1 and are 0 when absent.
  const int length = static_cast<int>(name.size());
  size_t separator = name.find_last_of("\\:");
  const int s = separator == std::string_view::npos ? 0 : static_cast<int>(separator) + 1;

  // Also true for an empty name, where both are 0, and for "c:", where both are 2.
  if (length == s) {
    WriteLine(messages, "NO FILENAME");
    return false;
  }
  for (char c : name) {
    if (!AllowedInName(static_cast<unsigned char>(c))) {
      WriteLine(messages, "CHARACTER ", c, " NOT ALLOWED IN FILENAME ", name);
      return false;
    }
  }
  size_t dot = name.rfind('.');
  // A dot in a directory does not count: in "a.b\c" it is at 2, before S = 4, so D is 0.
  const int d = dot == std::string_view::npos || static_cast<int>(dot) + 1 <= s
                    ? 0
                    : static_cast<int>(dot) + 1;
  if (d > 0 && length - d > 3) {
    WriteLine(messages, "EXTENSION MUST NOT EXCEED THREE CHARACTERS");
    return false;
  }
  // In "c:\abcdefghi.txt" S is 3 and D is 13, so the base name has 13 - 3 - 1 = 9 characters and
  // is refused.
  if ((d > 0 && d - s - 1 > 8) || (d == 0 && length - s > 8)) {
    WriteLine(messages, "FILENAME ", name, " TOO LONG");
    return false;
  }
  if (name == "." || name == ".." || platform::EqualIgnoringCase(name, "clock$")) {
    WriteLine(messages, "FILENAME ", name, " ILLEGAL");
    return false;
  }
  return true;
}

bool IsDeviceName(std::string_view name) {
  return platform::DeviceOf(name) != platform::Device::kNone;
}

}  // namespace common
