// Applying translations to a line: every occurrence of the from-string, found left to
// right without overlap before anything is put in, becomes the to-string, and the
// result is cut to 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/short_string.h"
#include "table/translation_table.h"

namespace trline {

/// The line with every occurrence of from replaced by to, cut to 255 characters. An
/// empty from-string never occurs; a to-string may hold any byte, the byte 0 included.
platform::String255 Substitute(const table::TranslationString& from,
                               const table::TranslationString& to,
                               const platform::String255& line);

/// A table prepared for many lines: gives exactly what Substitute with each translation
/// in table order gives, but runs of one-byte-to-one-byte translations become a single
/// byte map, and a translation is skipped when its first byte is not in the line.
class LineTranslator {
 public:
  explicit LineTranslator(const table::TranslationTable& table);
  /// Applies every translation of the table to the line.
  void Apply(platform::String255* line) const;

 private:
  // The set of byte values that may occur in a line (a superset after changes).
  using ByteSet = std::array<uint64_t, 4>;

  struct Stage {
    // A byte map stands for a run of one-byte translations; otherwise `index` names the
    // translation.
    bool isMap = false;
    std::array<uint8_t, 256> map = {};
    int index = 0;
  };

  const table::TranslationTable& table_;
  std::vector<Stage> stages_;
};

}  // namespace trline
