// How trpipe reads a table file, for checking tables while trpipe itself may not be
// built: its first two data rows make its one translation, and it refuses a table with
// any row over 250 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

/// The translation that trpipe takes from a table file, or why it would refuse it.
struct PipeTranslation {
  std::vector<int> from;
  std::vector<int> to;
  /// Empty when trpipe takes the table.
  std::string refusal;
};

/// Reads the file's bytes by trpipe's rules: rows end at CR (an LF right after belongs
/// to the end), Ctrl-Z ends the file, "!" starts a comment, codes 0 to 32 and the comma
/// separate items, from-codes are 0 to 255 and to-codes -1 to 255.
PipeTranslation ReadAsTrpipe(std::string_view file);

}  // namespace e2e
