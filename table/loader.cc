#include "table/loader.h"

#include <array>
#include <string>

#include "common/file_messages.h"
#include "platform/dos_file.h"
#include "platform/number.h"
#include "platform/run.h"
#include "platform/text_in.h"
#include "table/trim.h"

namespace table {
namespace {

using common::WriteLine;
using platform::String255;

bool IsRowSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\0'; }

// Ends the run after a format error, closing the table first.
[[noreturn]] void CloseAndEnd(platform::TextIn& stream) {
  stream.Close();
  platform::EndRun();
}

// Reads the next data row (trimmed, comment cut off); false when none is left. A read
// failure writes its message and ends the run.
bool ReadTableRow(const common::Messages& messages, platform::TextIn& stream,
                  std::string_view name, String255* row) {
  for (;;) {
    bool atEnd = false;
    int result = stream.AtEnd(&atEnd);
    if (result == 0 && atEnd) return false;
    if (result == 0) result = stream.ReadLine(row);
    if (result != 0) {
      common::WriteReadingFailed(messages, name, result);
      platform::EndRun();
    }
    *row = TrimLeading(TrimTrailing(*row));
    if (!row->empty() && row->front() == '!') continue;
    if (int comment = row->Find('!'); comment >= 0) {
      row->Truncate(comment);
      *row = TrimTrailing(*row);
    }
    if (!row->empty()) return true;
  }
}

// The values of one data row, as the loader splits it.
struct RowValues {
  int count = 0;
  std::array<String255, kMaxStringLength> texts;
};

// Splits a data row at blanks, commas and tabs; a byte 0 ends the row where a value could
// begin. False after the too-many-values message.
bool SplitRowValues(const common::Messages& messages, std::string_view name, String255 row,
                    RowValues* values) {
  // The byte 0 behind the last character is the row's end mark; the scans stop there.
  const int length = row.size();
  char* text = row.data();
  text[length] = '\0';
  values->count = 0;
  int p = -1;  // the separator (or end mark) after the last value
  for (;;) {
    if (values->count == kMaxStringLength) {
      WriteLine(messages, "OVER ", kMaxStringLength, " ITEMS ON A ROW IN ", name);
      return false;
    }
    int i = p;
    do {
      ++i;
      if (text[i] == '\0') return true;
    } while (text[i] == ' ' || text[i] == ',' || text[i] == '\t');
    int start = i;
    do {
      ++i;
    } while (!IsRowSeparator(text[i]));
    values->texts[values->count++].Assign(std::string_view(text + start, i - start));
    p = i;
    if (p >= length) return true;
  }
}

// Converts the value texts to numbers; false after the error display of the first one
// that does not convert (a text beginning with "." is shown with a "0" before it).
bool ConvertRowValues(const common::Messages& messages, std::string_view name,
                      RowValues& values, std::array<int32_t, kMaxStringLength>* numbers) {
  for (int i = 0; i < values.count; ++i) {
    String255& text = values.texts[i];
    if (!text.empty() && text.front() == '.') text.Insert(0, "0");
    platform::NumberResult number = platform::ParseNumber(text);
    if (number.ok) {
      (*numbers)[i] = number.value;
      continue;
    }
    WriteLine(messages, "ERROR IN VALUE IN FILE ", name);
    WriteLine(messages, text);
    WriteLine(messages, std::string(number.errorPosition - 1, ' '), "^");
    return false;
  }
  return true;
}

// Splits and converts one data row into the string, each value from `lowest` (-1 adds
// nothing) to 255; ends the run on a malformed row.
void ReadRowString(const common::Messages& messages, platform::TextIn& stream,
                   std::string_view name, const String255& row, int lowest,
                   TranslationString* string) {
  RowValues values;
  std::array<int32_t, kMaxStringLength> numbers;
  if (!SplitRowValues(messages, name, row, &values)) CloseAndEnd(stream);
  if (!ConvertRowValues(messages, name, values, &numbers)) CloseAndEnd(stream);
  string->Clear();
  for (int k = 0; k < values.count; ++k) {
    if (numbers[k] < lowest || numbers[k] > 255) {
      WriteLine(messages, "ILLEGAL VALUE ", numbers[k], " IN ", name);
      CloseAndEnd(stream);
    }
    if (numbers[k] >= 0) string->Append(static_cast<char>(numbers[k]));
  }
}

}  // namespace

void LoadTranslationTable(const common::Messages& messages, std::string_view name,
                          const platform::BoundFile& file, const TableRules& rules,
                          TranslationTable* table) {
  char buffer[4096];
  platform::TextIn stream;
  table->count = 0;
  platform::OpenTextForReading(&stream, file, buffer);
  bool warned = false;
  String255 row;
  while (ReadTableRow(messages, stream, name, &row)) {
    if (table->count == rules.maxTranslations) {
      WriteLine(messages, "MORE THAN ", rules.maxTranslations, " TRANSLATIONS IN ", name);
      CloseAndEnd(stream);
    }
    const int i = table->count++;

    ReadRowString(messages, stream, name, row, 0, &table->from[i]);
    if (rules.warnAboutStrings && table->from[i].size() > 1 && !warned) {
      WriteLine(messages, "WARNING: Strings cannot be filtered with ", "TRBYTE",
                ", only characters, even");
      WriteLine(messages, "though characters can be converted into strings. Thus only the first");
      WriteLine(messages, "character(s) of your from-string(s) will be used in filtering.");
      common::EndLine(messages);
      warned = true;
    }

    if (!ReadTableRow(messages, stream, name, &row)) {
      WriteLine(messages, "UNPAIRED TRANSLATION IN ", name);
      CloseAndEnd(stream);
    }
    ReadRowString(messages, stream, name, row, -1, &table->to[i]);
  }
  platform::xCheck(stream.Close());
}

}  // namespace table
