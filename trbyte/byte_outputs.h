// What each byte value becomes under a table, for the block translator.
#pragma once

#include <array>

#include "table/translation_table.h"

namespace trbyte {

/// What each byte value becomes: the last entry in table order whose from-string begins
/// with it wins, exactly as a scan of the whole table per byte would find; an empty
/// from-string matches nothing.
struct ByteOutputs {
  std::array<table::TranslationString, 256> output;
  /// True when every byte becomes exactly one byte, so a block maps byte for byte.
  bool oneToOne = true;
};

/// Builds the outputs of a loaded table.
ByteOutputs BuildByteOutputs(const table::TranslationTable& table);

}  // namespace trbyte
