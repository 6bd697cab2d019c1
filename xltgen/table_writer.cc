#include "xltgen/table_writer.h"

#include "xltgen/failure.h"

namespace xltgen {
namespace {

constexpr size_t kCommentWidth = 78;
constexpr size_t kNoteColumn = 16;
constexpr const char* kRowEnd = "\r\n";

void AddRow(std::string* text, const std::string& row) {
  if (row.size() > kMaxRowLength) {
    throw Failure("a row would be longer than " + std::to_string(kMaxRowLength) +
                  " characters: " + row.substr(0, 40) + "...");
  }
  *text += row + kRowEnd;
}

// The sentence as comment rows of at most kCommentWidth characters, broken at blanks.
void AddComment(std::string* text, const std::string& sentence) {
  std::string row = "!";
  size_t start = 0;
  while (start < sentence.size()) {
    size_t end = sentence.find(' ', start);
    if (end == std::string::npos) end = sentence.size();
    std::string word = sentence.substr(start, end - start);
    if (row.size() > 1 && row.size() + 1 + word.size() > kCommentWidth) {
      AddRow(text, row);
      row = "!";
    }
    row += " " + word;
    start = end + 1;
  }
  AddRow(text, row);
}

std::string Codes(const std::string& bytes) {
  if (bytes.empty()) return "-1";
  std::string row;
  for (char c : bytes) {
    if (!row.empty()) row += ' ';
    row += std::to_string(static_cast<unsigned char>(c));
  }
  return row;
}

}  // namespace

std::string WriteTable(const std::vector<std::string>& header, std::string_view commandLine,
                       const std::vector<Translation>& translations) {
  std::string text;
  // g++ 12 at -O3 reports an overlapping copy (-Wrestrict) in the string concatenation
  // of AddComment, inlined here, at sizes that no string can have: a false positive of its
  // libstdc++, silenced for this line only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  for (const std::string& sentence : header) AddComment(&text, sentence);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  AddRow(&text, "! Made by: " + std::string(commandLine));
  for (const Translation& t : translations) {
    AddRow(&text, "");
    std::string from = Codes(t.from);
    if (!t.note.empty()) {
      from.resize(std::max(from.size() + 1, kNoteColumn), ' ');
      from += "! " + t.note;
    }
    AddRow(&text, from);
    AddRow(&text, Codes(t.to));
  }
  return text;
}

}  // namespace xltgen
