#include "table/reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host_files.h"
#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

namespace table {

void PrintTo(const TableFinding& f, std::ostream* out) {
  *out << "{problem " << static_cast<int>(f.problem) << ", row " << f.rowNumber << " \""
       << f.row.view() << "\"" << (f.toRow ? " (to-row)" : "") << ", value \"" << f.value.view()
       << "\" at " << f.column << ", position " << f.position << ", number " << f.number
       << ", I/O result " << f.ioResult << "}";
}

}  // namespace table

namespace {

using table::Codes;
using table::CodePair;
using table::TableContents;
using table::TableFinding;
using table::TableProblem;
using table::TableRules;
using Strings = std::vector<std::string>;
using Translations = std::vector<CodePair>;

constexpr TableRules kTrline = table::kTrlineRules;
constexpr TableRules kTrbyte = table::kTrbyteRules;
constexpr TableRules kTrpipe = table::kTrpipeRules;
constexpr TableRules kLineFeedRows = {.rowEnds = table::RowEnds::kLineFeed};

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(SplitRowValues, SeparatesByEachProgramsSeparators) {
  struct Case {
    const TableRules& rules;
    std::string row;
    Strings values;
  } cases[] = {
      {kTrpipe, "", {}},
      {kTrpipe, ",, ,\t", {}},
      {kTrpipe, "13,10", {"13", "10"}},
      {kTrpipe, "  13 ,  10 ", {"13", "10"}},
      {kTrpipe, "13\t\t10\n$41", {"13", "10", "$41"}},
      {kTrpipe, std::string("1\0" "2\x1f" "3!", 6), {"1", "2", "3!"}},
      {kTrpipe, "-1;x", {"-1;x"}},
      {kTrpipe, std::string("65 \0 66", 7), {"65", "66"}},
      // Only blanks, commas and tabs separate; other control codes belong to the values.
      {kTrline, ",65,,\t66, ", {"65", "66"}},
      {kTrline, "13\t\t10\n$41", {"13", "10\n$41"}},
      {kTrline, "1\x1f" "2", {"1\x1f" "2"}},
      // A 0 where a value could begin ends the row; right after a value it ends the value.
      {kTrline, std::string("65 \0 66", 7), {"65"}},
      {kTrline, std::string("65\0" "66", 5), {"65", "66"}},
      {kTrline, std::string("65\0\0" "66", 6), {"65"}},
      {kTrline, std::string("\0" "65", 3), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> values;
    EXPECT_TRUE(table::SplitRowValues(c.row, c.rules, &values)) << c.row;
    EXPECT_EQ(Strings(values.begin(), values.end()), c.values) << c.row;
  }
}

TEST(SplitRowValues, CountsTooManyValuesByEachProgramsRule) {
  struct Case {
    const TableRules& rules;
    std::string row;
    bool ok;
    size_t count;
  } cases[] = {
      {kTrline, Repeat("1 ", 24) + "1", true, 25},
      {kTrline, Repeat("1 ", 25) + "1", false, 25},
      {kTrline, Repeat("1 ", 24) + "1,", false, 25},  // a separator after the 25th is too many
      {kTrline, Repeat("1 ", 24) + std::string("1\0", 2) + "x", false, 25},
      {kTrpipe, Repeat("1,", 127), true, 127},  // only a 128th value is
      {kTrpipe, Repeat("1,", 128), false, 127},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> values;
    EXPECT_EQ(table::SplitRowValues(c.row, c.rules, &values), c.ok) << c.row;
    EXPECT_EQ(values.size(), c.count) << c.row;
  }
}

TEST(ReadTable, GivesTheTranslationsRead) {
  struct Case {
    const TableRules& rules;
    std::string bytes;
    Translations translations;
  } cases[] = {
      {kTrline, "", {}},
      {kTrline, "! only a comment\r\n   \r\n\t\r\n", {}},
      {kTrline, "65 66 ! letters\r\n67 -1 0\r\n", {{{65, 66}, {67, -1, 0}}}},
      {kTrline, ",\r\n-1\r\n1\r\n2", {{{}, {-1}}, {{1}, {2}}}},  // no row end after the last
      {kTrline, "$41\r\n+65 -1 066\r\n", {{{65}, {65, -1, 66}}}},
      {kTrline, "65\r\n66\r\n\x1a" "67\r\n", {{{65}, {66}}}},  // nothing after a Ctrl-Z
      // A lone LF ends no row; a CR LF is one row end, a CR alone another.
      {kTrpipe, "65\n66\r\n67\r68", {{{65, 66}, {67}}}},
      // Of a longer row the first 255 characters count.
      {kTrline, "65" + std::string(251, ' ') + "66" + std::string(45, '9') + "\r\n67\r\n",
       {{{65, 66}, {67}}}},
      // trpipe takes the first translation; later data rows are only measured.
      {kTrpipe, "9\r\n32 32\r\n13\r\nzz\r\n", {{{9}, {32, 32}}}},
      {kTrpipe, std::string("65\0" "66\x1f" "67\r\n-1\r\n", 14), {{{65, 66, 67}, {-1}}}},
      {kTrpipe, Repeat("1,", 125) + "\r\n2\r\n", {{Codes(125, 1), {2}}}},
      // Rows that end at an LF, with a CR before it or without; a Ctrl-Z is a byte like
      // any other.
      {kLineFeedRows, "65\n66\r\n! 1\x1a\n67\n68", {{{65}, {66}}, {{67}, {68}}}},
  };
  for (const Case& c : cases) {
    const TableContents read = table::ReadTable(c.bytes, c.rules);
    EXPECT_EQ(read.finding, std::nullopt) << c.bytes;
    EXPECT_EQ(read.translations, c.translations) << c.bytes;
  }
}

TEST(ReadTable, GivesTheFirstRuleBrokenAsData) {
  using enum TableProblem;
  const std::string long251 = "65" + std::string(249, ' ');
  struct Case {
    const TableRules& rules;
    std::string bytes;
    TableFinding finding;
  } cases[] = {
      {kTrline, "65\r\n", {.problem = kUnpaired, .rowNumber = 1, .row = "65"}},
      {kTrline, "! c\r\n65 66 ! a\r\n\r\n! x\r\n",
       {.problem = kUnpaired, .rowNumber = 2, .row = "65 66 ! a"}},
      {kTrpipe, "65\r\n", {.problem = kUnpaired, .rowNumber = 1, .row = "65"}},
      {kTrpipe, "", {.problem = kNoTranslation}},
      {kTrpipe, "! a comment\r\n \t\r\n", {.problem = kNoTranslation}},
      {kTrline, "65\r\n66\r\n 6x\r\n1\r\n",
       {.problem = kBadNumber, .rowNumber = 3, .row = " 6x", .value = "6x", .column = 2,
        .position = 2}},
      // The file filters read a value that begins with "." with a "0" before it.
      {kTrline, "65\r\n  .5 ! c\r\n",
       {.problem = kBadNumber, .rowNumber = 2, .row = "  .5 ! c", .toRow = true, .value = "0.5",
        .column = 3, .position = 2}},
      {kTrpipe, "65\r\n.5\r\n",
       {.problem = kBadNumber, .rowNumber = 2, .row = ".5", .toRow = true, .value = ".5",
        .column = 1, .position = 1}},
      {kTrline, "65 -\r\n1\r\n",
       {.problem = kBadNumber, .rowNumber = 1, .row = "65 -", .value = "-", .column = 4,
        .position = 2}},
      {kTrline, "99999999999\r\n1\r\n",
       {.problem = kBadNumber, .rowNumber = 1, .row = "99999999999", .value = "99999999999",
        .column = 1, .position = 10}},
      // The file filters check every form of a row before any range; trpipe each value
      // for both in turn.
      {kTrline, "256 6x\r\n1\r\n",
       {.problem = kBadNumber, .rowNumber = 1, .row = "256 6x", .value = "6x", .column = 5,
        .position = 2}},
      {kTrpipe, "256 6x\r\n1\r\n",
       {.problem = kOutOfRange, .rowNumber = 1, .row = "256 6x", .value = "256", .column = 1,
        .number = 256}},
      {kTrline, "65 256\r\n1\r\n",
       {.problem = kOutOfRange, .rowNumber = 1, .row = "65 256", .value = "256", .column = 4,
        .number = 256}},
      {kTrline, "-1\r\n65\r\n",
       {.problem = kOutOfRange, .rowNumber = 1, .row = "-1", .value = "-1", .column = 1,
        .number = -1}},
      {kTrpipe, "65\r\n0,-2\r\n",
       {.problem = kOutOfRange, .rowNumber = 2, .row = "0,-2", .toRow = true, .value = "-2",
        .column = 3, .number = -2}},
      {kTrline, Repeat("1 ", 26) + "\r\n1\r\n",
       {.problem = kTooManyValues, .rowNumber = 1, .row = Repeat("1 ", 26)}},
      {kTrline, "1\r\n" + Repeat("1,", 25) + "\r\n",
       {.problem = kTooManyValues, .rowNumber = 2, .row = Repeat("1,", 25), .toRow = true}},
      // The row beyond the limit is refused whatever it holds.
      {kTrbyte, Repeat("65\r\n66\r\n", 256) + "6x\r\n",
       {.problem = kTooManyTranslations, .rowNumber = 513, .row = "6x"}},
      // trpipe measures every row as read, its comment included.
      {kTrpipe, long251 + "\r\n66\r\n", {.problem = kRowTooLong, .rowNumber = 1, .row = long251}},
      {kTrpipe, "65\r\n66\r\n1x\r\n! " + std::string(249, '-') + "\r\n",
       {.problem = kRowTooLong, .rowNumber = 4, .row = "! " + std::string(249, '-')}},
      {kTrpipe, "65\r\n66\r\n" + std::string(300, '!') + "\r\n",
       {.problem = kRowTooLong, .rowNumber = 3, .row = std::string(255, '!')}},
  };
  for (const Case& c : cases) {
    const TableContents read = table::ReadTable(c.bytes, c.rules);
    EXPECT_EQ(read.finding, c.finding) << c.bytes.substr(0, 60);
  }
}

TEST(ReadTable, KeepsTheFromRowOfATranslationWhoseToRowIsRefused) {
  // trbyte warns about a from-string of two characters even when its to-row is refused.
  const TableContents read = table::ReadTable("65\r\n66\r\n67 68\r\n6x\r\n", kTrbyte);
  EXPECT_EQ(read.translations, (Translations{{{65}, {66}}, {{67, 68}, {}}}));
  ASSERT_TRUE(read.finding);
  EXPECT_TRUE(read.finding->toRow);
  EXPECT_EQ(table::ReadTable("65\r\n66\r\n67 6x\r\n", kTrbyte).translations,
            (Translations{{{65}, {66}}}));
}

// Reads the bytes from a file through TextIn.
TableContents ReadFile(const std::string& bytes, const TableRules& rules) {
  testing_support::TempDir dir;
  dir.Write("t.xlt", bytes);
  char buffer[4096];
  platform::TextIn text;
  EXPECT_EQ(text.Open(platform::BindName("t.xlt"), buffer), 0);
  TableContents read = table::ReadTable(text, rules);
  EXPECT_EQ(text.Close(), 0);
  return read;
}

TEST(ReadTable, ReadsAFileAsItReadsItsBytes) {
  // Rows of 15 characters, so that the CR of row 273 is the last byte of the first 4096
  // read, and its LF the first of the next.
  const std::string edge = Repeat("! comment 123\r\n", 272) + "! comment 12345\r\n";
  const std::string tables[] = {
      "",
      "65 66\r\n67\r\n\x1a" "68\r\n",
      edge + "65\r\n66\r\n",
      edge + "65\n66\r\n",
      edge + "65\r\r\n66",
      "65\r\n" + std::string(5000, ' ') + "\r\n66\r\n",
      std::string(300, '1') + "\r\n1\r\n",
      "65\r\n66\r\n" + std::string(251, '-') + "\r\n",
  };
  for (const std::string& bytes : tables) {
    for (const TableRules& rules : {kTrline, kTrpipe}) {
      const TableContents fromFile = ReadFile(bytes, rules);
      const TableContents fromBytes = table::ReadTable(bytes, rules);
      EXPECT_EQ(fromFile.translations, fromBytes.translations) << bytes.substr(0, 60);
      EXPECT_EQ(fromFile.finding, fromBytes.finding) << bytes.substr(0, 60);
    }
  }
}

// A host on which the second read of a file fails.
class FailingSecondRead : public platform::PassThroughHost {
 public:
  FailingSecondRead() : installed_(*this) {}
  ssize_t Read(int fd, void* buffer, size_t count) override {
    if (fd > 2 && ++reads_ == 2) return -EIO;
    return PassThroughHost::Read(fd, buffer, count);
  }

 private:
  int reads_ = 0;
  platform::ScopedHost installed_;
};

TEST(ReadTable, AFailedReadIsAFindingOfTheRowNotRead) {
  // The first 4096 bytes hold 273 whole rows, and the first byte of the 274th.
  const std::string bytes = Repeat("! comment 123\r\n", 300) + "65\r\n66\r\n";
  testing_support::TempDir dir;
  dir.Write("t.xlt", bytes);
  char buffer[4096];
  platform::TextIn text;
  ASSERT_EQ(text.Open(platform::BindName("t.xlt"), buffer), 0);
  TableContents read;
  {
    FailingSecondRead host;
    read = table::ReadTable(text, kTrline);
  }
  text.Close();
  EXPECT_EQ(read.finding, (TableFinding{.problem = TableProblem::kReadFailed,
                                        .rowNumber = 274,
                                        .ioResult = platform::dos::kDiskReadError}));
}

}  // namespace
