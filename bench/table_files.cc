/*
 * Turns translations into a table file or a sed script, and table files back into translations. In
 * a table each string is one row of decimal codes, and ReadTable pairs rows by position alone, so
 * an empty string must still take up a row. Table order is kept in both directions.
 */
#include "bench/table_files.h"

#include "bench/files.h"
#include "bench/options.h"

namespace bench {

std::string Row(std::string_view bytes) {
  if (bytes.empty()) return "-1\r\n";
  std::string row;
  // Unsigned, so that byte 0x82 is written as 130; a negative code would be dropped by ReadTable.
  for (unsigned char c : bytes) {
    if (!row.empty()) row += ' ';
    row += std::to_string(c);
  }
  return row + "\r\n";
}

void WriteTable(const std::string& dir, const std::string& name, const std::string& title,
                const Translations& table) {
  std::string text = "! " + title + "\r\n";
  for (const auto& [from, to] : table) text += Row(from) + Row(to);
  WriteFile(Path(dir, name), text);
}

void WriteSedScript(const std::string& dir, const std::string& name, const Translations& table) {
  std::string script;
  for (const auto& [from, to] : table) script += "s/" + from + "/" + to + "/g\n";
  WriteFile(Path(dir, name), script);
}

Translations ReadTable(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    start = end + 1;
    row = row.substr(0, row.find('!'));
    std::string codes;
    bool any = false;
    for (size_t i = 0; i < row.size();) {
      if (row[i] == ' ' || row[i] == '\t' || row[i] == '\r' || row[i] == ',') {
        ++i;
        continue;
      }
      size_t used = 0;
      const int code = std::stoi(row.substr(i), &used);
      if (code >= 0) codes += static_cast<char>(code);
      // Set for -1 too: the rows "65" and "-1" give "A" and an empty string, whereas a blank or
      // comment-only row adds nothing and leaves the pairing alone.
      any = true;
      i += used;
    }
    if (any) rows.push_back(codes);
  }
  if (rows.size() % 2) Fail(path + " has an unpaired row");
  Translations table;
  for (size_t i = 0; i < rows.size(); i += 2) table.emplace_back(rows[i], rows[i + 1]);
  return table;
}

}  // namespace bench
