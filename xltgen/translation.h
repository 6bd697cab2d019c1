// A translation as xltgen writes it: a from-string, its to-string and a note for the
// comment beside the from-row.
#pragma once

#include <string>
#include <vector>

namespace xltgen {

struct Translation {
  std::string from;
  std::string to;
  std::string note;
  /// True for the translations that only serve the order of the others in trline
  /// (temporary codes and marks), which trbyte and trpipe would misread.
  bool helper = false;
  /// True for a from-byte that stands for no character the target has (or for no
  /// character at all): its to-string is what the policy for such characters made.
  bool unmapped = false;
};

/// What a table is: the sentences of its header and its translations in file order.
struct Table {
  std::vector<std::string> description;
  std::vector<Translation> translations;
};

}  // namespace xltgen
