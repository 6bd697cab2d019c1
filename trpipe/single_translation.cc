#include "trpipe/single_translation.h"

#include <array>
#include <string>

#include "common/file_probe.h"
#include "common/names.h"
#include "common/prompts.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/number.h"
#include "platform/run.h"
#include "platform/text_in.h"
#include "table/display.h"
#include "table/trim.h"

namespace trpipe {
namespace {

constexpr std::string_view kDefaultTable = "trpipe.xlt";
constexpr int kMaxRowLength = table::kPipeMaxRowLength;

// The names shown for the codes -1 to 32, indexed from -1.
std::string_view CodeName(int code) {
  return code < 0 ? "<no>" : table::ControlCodeNames[code];
}

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32 || c == ','; }

// Walks the row from position at past the separators and the item behind them; returns
// the item, empty when the row has ended.
std::string_view NextItem(std::string_view row, size_t* at) {
  while (*at < row.size() && IsSeparator(row[*at])) ++*at;
  size_t start = *at;
  while (*at < row.size() && !IsSeparator(row[*at])) ++*at;
  return row.substr(start, *at - start);
}

[[noreturn]] void RefuseTable(const common::Messages& console) {
  common::Beep(console);
  platform::EndRun();
}

[[noreturn]] void NotFound(const common::Messages& console, std::string_view name) {
  common::WriteLine(console, "TRANSLATION TABLE ", name, " NOT FOUND");
  RefuseTable(console);
}

// Converts and range-checks every item of a data row into the string; a refusal shows
// the row as read, the item and what is wrong with it.
void StoreDataRow(const common::Messages& console, std::string_view name,
                  const platform::String255& rowAsRead, std::string_view row, bool isFromRow,
                  CodeString* codes) {
  const int16_t items = CountRowItems(row);
  if (items > kMaxCodes) {
    common::WriteLine(console, rowAsRead);
    common::WriteLine(console, "OVER ", kMaxCodes, " ITEMS ON A ROW IN ", name);
    RefuseTable(console);
  }
  const int lowest = isFromRow ? 0 : -1;
  for (int16_t n = 1; n <= items; ++n) {
    const platform::String255 item = GetRowItem(row, n);
    const platform::NumberResult number = platform::ParseNumber(item);
    if (!number.ok || number.value < lowest || number.value > 255) {
      common::WriteLine(console, rowAsRead);
      common::WriteLine(console, "ERROR IN TRANSLATION TABLE FILE ", name);
      common::WriteLine(console, item);
      if (!number.ok) {
        common::WriteLine(console, std::string(number.errorPosition - 1, ' '), "^");
      } else if (isFromRow) {
        common::WriteLine(console, "From-translation value out of its range [0..255]");
      } else {
        common::WriteLine(console, "To-translation value out of its range [-1..255]");
      }
      RefuseTable(console);
    }
    codes->codes[n - 1] = static_cast<int16_t>(number.value);
  }
  codes->count = static_cast<uint8_t>(items);
}

}  // namespace

void LocateTable(const common::Messages& console, platform::String255* name,
                 platform::BoundFile* file) {
  if (name->empty()) {
    platform::FoundOnPath found = platform::FindOnPath(kDefaultTable);
    *name = found.name;
    *file = std::move(found.file);
    if (name->empty()) {
      common::WriteLine(console, "THE DEFAULT TRANSLATION TABLE ", kDefaultTable,
                        " NOT FOUND AT PATH");
      RefuseTable(console);
    }
  }
  if (common::IsDeviceName(*name)) {
    common::WriteLine(console, *name, " IS NOT ACCEPTABLE AS TRANSLATION TABLE");
    platform::EndRun();
  }
  *name = common::FullLowerCasePath(*name);
  // Every reason why the table does not open is the one message.
  int code = 0;
  if (!common::CanOpenFile(*file, &code)) NotFound(console, *name);
}

void ReadSingleTranslation(const common::Messages& console, std::string_view name,
                           const platform::BoundFile& file, CodeString* from, CodeString* to) {
  char buffer[4096];
  platform::TextIn tableFile;
  // The table opened a moment ago; if it no longer opens or reads, it is not found now.
  if (tableFile.Open(file, buffer) != 0) NotFound(console, name);
  int64_t dataRows = 0;
  for (;;) {
    bool atEnd = false;
    if (tableFile.AtEnd(&atEnd) != 0) NotFound(console, name);
    if (atEnd) break;
    platform::String255 rowAsRead;
    if (tableFile.ReadLine(&rowAsRead) != 0) NotFound(console, name);
    // Every row is measured with its comment, also those that are never used.
    if (rowAsRead.size() > kMaxRowLength) {
      common::WriteLine(console, rowAsRead);
      common::WriteLine(console, "A ROW IN ", name, "EXCEEDS 250 CHARACTERS");
      RefuseTable(console);
    }
    platform::String255 row = rowAsRead;
    if (int bang = row.Find('!'); bang >= 0) row.Truncate(bang);
    row = table::TrimLeading(table::TrimTrailing(row));
    if (row.empty()) continue;
    if (++dataRows > 2) {
      dataRows = 3;  // later data rows are ignored; the count must not wrap
      continue;
    }
    StoreDataRow(console, name, rowAsRead, row, dataRows == 1, dataRows == 1 ? from : to);
  }
  if (dataRows < 2) {
    common::WriteLine(console, "INSUFFICIENT DATA IN ", name);
    common::WriteLine(console, "A ROW MISSING?");
    RefuseTable(console);
  }
  tableFile.Close();
}

int16_t CountRowItems(std::string_view row) {
  int16_t count = 0;
  for (size_t at = 0; !NextItem(row, &at).empty();) ++count;
  return count;
}

platform::String255 GetRowItem(std::string_view row, int16_t n) {
  if (n < 1) return {};
  size_t at = 0;
  for (int16_t i = 1;; ++i) {
    std::string_view item = NextItem(row, &at);
    if (item.empty() || i == n) return platform::String255(item);
  }
}

void ShowCodeString(const common::Messages& numbers, const common::Messages& console,
                    const CodeString& codes) {
  for (int i = 0; i < codes.count; ++i) common::WriteLine(numbers, codes.codes[i], " ");
  // The number lines are out before the character line, wherever the two streams lead.
  common::FlushMessages(numbers);
  for (int i = 0; i < codes.count; ++i) {
    const int code = codes.codes[i];
    if (code < 33) {
      common::Write(console, CodeName(code));
    } else {
      common::Write(console, static_cast<char>(code));
    }
  }
  common::EndLine(console);
}

}  // namespace trpipe
