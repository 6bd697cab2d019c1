/*
 * Turns a table file's bytes into two lists of codes: the text is cut into rows, comments and
 * blank rows are dropped, and the first two remaining rows are split into items and parsed. After
 * a refusal the lists may hold codes already gathered, so test refusal before using them.
 */
#include "tests/pipe_table_rules.h"

#include "platform/number.h"

namespace e2e {
namespace {

std::vector<std::string> Rows(std::string_view file) {
  file = file.substr(0, file.find('\x1a'));
  std::vector<std::string> rows;
  while (!file.empty()) {
    size_t cr = file.find('\r');
    rows.emplace_back(file.substr(0, cr));
    // The last row may lack a CR; after a final CR LF the loop ends instead, without adding an
    // empty row.
    if (cr == std::string_view::npos) break;
    file.remove_prefix(cr + 1);
    if (file.starts_with("\n")) file.remove_prefix(1);
  }
  return rows;
}

// Without the cast, bytes above 127 would be negative where char is signed and count as
// separators.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32 || c == ','; }

std::vector<std::string> Items(std::string_view row) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < row.size()) {
    while (i < row.size() && IsSeparator(row[i])) ++i;
    size_t start = i;
    while (i < row.size() && !IsSeparator(row[i])) ++i;
    if (i > start) items.emplace_back(row.substr(start, i - start));
  }
  return items;
}

}  // namespace

PipeTranslation ReadAsTrpipe(std::string_view file) {
  PipeTranslation result;
  int dataRows = 0;
  for (const std::string& row : Rows(file)) {
    if (row.size() > 250) {
      result.refusal = "a row exceeds 250 characters: " + row.substr(0, 40);
      return result;
    }
    std::string data = row.substr(0, row.find('!'));
    bool blank = true;
    for (char c : data) blank = blank && static_cast<unsigned char>(c) <= 32;
    if (blank) continue;  // a data row may still hold no item, as "," does
    // Further data rows add no codes, yet the loop goes on so that their length is still checked.
    if (++dataRows > 2) continue;
    std::vector<int>& codes = dataRows == 1 ? result.from : result.to;
    const int lowest = dataRows == 1 ? 0 : -1;
    std::vector<std::string> items = Items(data);
    if (items.size() > 127) result.refusal = "over 127 items on a row";
    for (const std::string& item : items) {
      platform::NumberResult number = platform::ParseNumber(item);
      if (!number.ok || number.value < lowest || number.value > 255) {
        result.refusal = "the item " + item + " is no code of its row";
        return result;
      }
      codes.push_back(number.value);
    }
  }
  if (dataRows < 2) result.refusal = "fewer than two data rows";
  return result;
}

}  // namespace e2e
