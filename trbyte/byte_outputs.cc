/*
 * Each byte starts as itself, and the table's entries then overwrite that in order.
 */
#include "trbyte/byte_outputs.h"

namespace trbyte {

ByteOutputs BuildByteOutputs(const table::TranslationTable& table) {
  ByteOutputs outputs;
  for (int c = 0; c < 256; ++c) {
    outputs.output[c].Clear();
    outputs.output[c].Append(static_cast<char>(c));
  }
  for (int i = 0; i < table.count; ++i) {
    if (table.from[i].empty()) continue;
    outputs.output[table.from[i].byte(0)] = table.to[i];
  }
  // An empty output, which drops the byte, clears the flag just as a longer one does.
  for (const table::TranslationString& out : outputs.output) {
    if (out.size() != 1) outputs.oneToOne = false;
  }
  return outputs;
}

}  // namespace trbyte
