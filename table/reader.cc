#include "table/reader.h"

#include <algorithm>
#include <utility>

#include "platform/number.h"
#include "table/trim.h"

namespace table {
namespace {

using platform::String255;

constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;

bool IsSeparator(char c, RowSeparators separators) {
  if (separators == RowSeparators::kControlCodesAndComma) {
    return static_cast<unsigned char>(c) <= 32 || c == ',';
  }
  return c == ' ' || c == ',' || c == '\t';
}

// The rows of an open text file.
class FileRows {
 public:
  explicit FileRows(platform::TextIn& text) : text_(text) {}
  // Reads the next row; *got is false at the end of the text. Returns the I/O result.
  int Next(String255* row, bool* got) {
    bool atEnd = false;
    if (int result = text_.AtEnd(&atEnd); result != 0) return result;
    *got = !atEnd;
    return atEnd ? 0 : text_.ReadLine(row);
  }

 private:
  platform::TextIn& text_;
};

// The rows of a file's bytes. As TextIn reads a DOS text, the text ends at its first
// Ctrl-Z and a row at a CR (an LF right after it belongs to the row end); with LF row
// ends, a row ends at an LF (a CR right before it belongs to the row end). Of a longer
// row the first 255 characters count.
class BufferRows {
 public:
  BufferRows(std::string_view bytes, RowEnds ends)
      : text_(ends == RowEnds::kDosText ? bytes.substr(0, bytes.find(kCtrlZ)) : bytes), ends_(ends) {}
  int Next(String255* row, bool* got) {
    *got = at_ < text_.size();
    if (!*got) return 0;
    if (ends_ == RowEnds::kDosText) {
      const size_t end = std::min(text_.find(kCR, at_), text_.size());
      row->Assign(text_.substr(at_, end - at_));
      at_ = end + 1;
      if (at_ < text_.size() && text_[at_] == kLF) ++at_;
    } else {
      const size_t end = std::min(text_.find(kLF, at_), text_.size());
      size_t rowEnd = end;
      if (rowEnd > at_ && text_[rowEnd - 1] == kCR) --rowEnd;
      row->Assign(text_.substr(at_, rowEnd - at_));
      at_ = end + 1;
    }
    return 0;
  }

 private:
  std::string_view text_;
  RowEnds ends_;
  size_t at_ = 0;
};

// One reading of a table from its rows.
template <typename Rows>
class Reader {
 public:
  Reader(Rows& rows, const TableRules& rules) : rows_(rows), rules_(rules) {}

  TableContents Read() {
    std::vector<CodePair>& translations = contents_.translations;
    bool toRow = false;  // the next data row is the to-row of the last translation
    int64_t fromRowNumber = 0;
    String255 fromRow;
    while (ReadTableRow()) {
      if (!toRow && static_cast<int>(translations.size()) == rules_.maxTranslations) {
        if (rules_.laterRowsIgnored) continue;
        Find(TableProblem::kTooManyTranslations);
        break;
      }
      Codes codes;
      if (!ReadRowCodes(toRow, &codes)) break;
      if (toRow) {
        translations.back().to = std::move(codes);
      } else {
        translations.push_back({std::move(codes), {}});
        fromRowNumber = rowNumber_;
        fromRow = row_;
      }
      toRow = !toRow;
    }
    if (contents_.finding) return std::move(contents_);
    if (toRow) {
      TableFinding& finding = Find(TableProblem::kUnpaired);
      finding.rowNumber = fromRowNumber;
      finding.row = fromRow;
    } else if (translations.empty() && rules_.translationRequired) {
      TableFinding& finding = Find(TableProblem::kNoTranslation);
      finding.rowNumber = 0;
      finding.row.Clear();
    }
    return std::move(contents_);
  }

 private:
  // Records the finding about the row read last.
  TableFinding& Find(TableProblem problem) {
    TableFinding& finding = contents_.finding.emplace();
    finding.problem = problem;
    finding.rowNumber = rowNumber_;
    finding.row = row_;
    return finding;
  }

  // Records a finding about the value of the data row.
  TableFinding& FindInValue(TableProblem problem, bool toRow, std::string_view value,
                            const String255& converted) {
    TableFinding& finding = Find(problem);
    finding.toRow = toRow;
    finding.value = converted;
    // data_ holds the row from its first character kept on: the column counts the
    // characters trimmed before it too.
    const int trimmed = row_.size() - TrimLeading(row_).size();
    finding.column = static_cast<int>(value.data() - data_.data()) + trimmed + 1;
    return finding;
  }

  // Reads rows up to the next data row, measuring each, and leaves its data in data_:
  // the row without its comment, trimmed. False at the end of the text, and after a
  // finding.
  bool ReadTableRow() {
    for (;;) {
      bool got = false;
      if (int result = rows_.Next(&row_, &got); result != 0) {
        TableFinding& finding = Find(TableProblem::kReadFailed);
        finding.rowNumber = rowNumber_ + 1;
        finding.row.Clear();
        finding.ioResult = result;
        return false;
      }
      if (!got) return false;
      ++rowNumber_;
      if (row_.size() > rules_.maxRowLength) {
        Find(TableProblem::kRowTooLong);
        return false;
      }
      // A comment runs from the first "!" to the end of the row; a row that begins with
      // one, the common kind of a long table, is passed over at once.
      data_ = TrimLeading(TrimTrailing(row_));
      if (data_.empty() || data_.front() == '!') continue;
      if (int comment = data_.Find('!'); comment >= 0) {
        data_.Truncate(comment);
        data_ = TrimTrailing(data_);
      }
      return true;
    }
  }

  // The text of a value as it is converted.
  String255 ValueText(std::string_view value) const {
    String255 text(value);
    if (rules_.zeroBeforePoint && text.front() == '.') text.Insert(0, "0");
    return text;
  }

  bool OutOfRange(int32_t number, bool toRow) const {
    return number < (toRow ? -1 : 0) || number > 255;
  }

  // Splits and converts a data row into its codes; false after a finding.
  bool ReadRowCodes(bool toRow, Codes* codes) {
    if (!SplitRowValues(data_, rules_, &values_)) {
      Find(TableProblem::kTooManyValues).toRow = toRow;
      return false;
    }
    if (!ConvertRowValues(toRow)) return false;
    if (rules_.formsBeforeRanges) {
      for (size_t i = 0; i < values_.size(); ++i) {
        if (!OutOfRange(numbers_[i], toRow)) continue;
        FindInValue(TableProblem::kOutOfRange, toRow, values_[i], ValueText(values_[i])).number =
            numbers_[i];
        return false;
      }
    }
    codes->assign(numbers_.begin(), numbers_.end());
    return true;
  }

  // Converts the values of the row into numbers_; false after a finding. Unless the rules
  // check every form first, each number is checked for its range as it is converted.
  bool ConvertRowValues(bool toRow) {
    numbers_.clear();
    for (std::string_view value : values_) {
      const String255 text = ValueText(value);
      const platform::NumberResult number = platform::ParseNumber(text);
      if (!number.ok) {
        FindInValue(TableProblem::kBadNumber, toRow, value, text).position = number.errorPosition;
        return false;
      }
      if (!rules_.formsBeforeRanges && OutOfRange(number.value, toRow)) {
        FindInValue(TableProblem::kOutOfRange, toRow, value, text).number = number.value;
        return false;
      }
      numbers_.push_back(number.value);
    }
    return true;
  }

  Rows& rows_;
  const TableRules& rules_;
  TableContents contents_;
  String255 row_;   // the row read last, as read
  String255 data_;  // its data, when it is a data row
  int64_t rowNumber_ = 0;
  std::vector<std::string_view> values_;  // of the data row, in data_
  std::vector<int32_t> numbers_;          // of the data row
};

}  // namespace

TableContents ReadTable(platform::TextIn& text, const TableRules& rules) {
  FileRows rows(text);
  return Reader<FileRows>(rows, rules).Read();
}

TableContents ReadTable(std::string_view bytes, const TableRules& rules) {
  BufferRows rows(bytes, rules.rowEnds);
  return Reader<BufferRows>(rows, rules).Read();
}

void StoreTable(const TableContents& contents, TranslationTable* table) {
  table->count = static_cast<int>(contents.translations.size());
  for (int i = 0; i < table->count; ++i) {
    const CodePair& translation = contents.translations[i];
    table->from[i].Clear();
    for (int16_t code : translation.from) table->from[i].Append(static_cast<char>(code));
    table->to[i].Clear();
    for (int16_t code : translation.to) {
      if (code >= 0) table->to[i].Append(static_cast<char>(code));
    }
  }
}

bool SplitRowValues(std::string_view row, const TableRules& rules,
                    std::vector<std::string_view>* values) {
  const RowSeparators separators = rules.separators;
  // Under the file filters' separators a byte 0 where a value could begin ends the row.
  const bool zeroEndsRow = separators == RowSeparators::kBlankCommaTab;
  values->clear();
  size_t at = 0;
  for (;;) {
    while (at < row.size() && IsSeparator(row[at], separators)) ++at;
    if (at == row.size() || (zeroEndsRow && row[at] == '\0')) return true;
    if (static_cast<int>(values->size()) == rules.maxValues) return false;
    const size_t start = at;
    while (at < row.size() && row[at] != '\0' && !IsSeparator(row[at], separators)) ++at;
    values->push_back(row.substr(start, at - start));
    if (at == row.size()) return true;
    if (rules.restAfterLastValueIsTooMany && static_cast<int>(values->size()) == rules.maxValues) {
      return false;
    }
    ++at;  // the separator or byte 0 that ended the value
  }
}

}  // namespace table
