// How trpipe holds its from-string and to-string: up to 127 signed codes in row order.
// From-codes are 0 to 255; to-codes are -1 to 255, where -1 writes nothing.
#pragma once

#include <cstdint>

#include "table/translation_table.h"

namespace trpipe {

/// The most codes a from-string or a to-string holds.
inline constexpr int kMaxCodes = table::kPipeMaxCodes;

/// A from-string or a to-string: the first count codes are meaningful.
struct CodeString {
  int16_t codes[kMaxCodes] = {};
  uint8_t count = 0;
};

}  // namespace trpipe
