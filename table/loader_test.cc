/*
 * Runs the table loader on small files written to a temporary directory and compares the resulting
 * pairs and messages. Load does the work for each test: it writes the content, binds the name,
 * calls the loader and gathers what came of it in a Loaded. The tests then cover the row format,
 * the cut of long rows, the message for each kind of bad row, the limits of the two rule sets and
 * the warning about strings.
 */
#include "table/loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_names.h"
#include "platform/run.h"
#include "tests/support/captured_messages.h"
#include "tests/support/restrict_false_positive.h"
#include "tests/support/temp_dir.h"

using testing_support::CapturedMessages;
using testing_support::TempDir;

namespace {

struct Loaded {
  bool ended = false;  // the loader ended the run
  std::string messages;
  // Stays empty when the run ended: the loader sets the count to 0 before reading and stores the
  // pairs only once no finding is left.
  std::vector<std::pair<std::string, std::string>> pairs;
};

Loaded Load(const std::string& content, const table::TableRules& rules = table::kTrlineRules) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("t.xlt", content);
  std::string name = dir.DosPrefix() + "t.xlt";
  auto translations = std::make_unique<table::TranslationTable>();
  Loaded result;
  try {
    table::LoadTranslationTable(captured.messages(), name, platform::BindName(name), rules,
                                translations.get());
  } catch (const platform::RunEnded& end) {
    // Even a format error ends the run with exit code 0, so a refusal shows only in `ended` and
    // the messages.
    EXPECT_EQ(end.exitCode, 0);
    result.ended = true;
  }
  result.messages = captured.Text();
  // Name the table "T" in the expected messages.
  for (size_t at; (at = result.messages.find(name)) != std::string::npos;) {
    // Each pass shortens the text by one occurrence of the name, so the loop comes to an end.
    XLT_BEGIN_RESTRICT_FALSE_POSITIVE
    result.messages.replace(at, name.size(), "T");
    XLT_END_RESTRICT_FALSE_POSITIVE
  }
  for (int i = 0; i < translations->count; ++i) {
    result.pairs.emplace_back(translations->from[i].str(), translations->to[i].str());
  }
  return result;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Repeat(const std::string& row, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += row;
  return all;
}

}  // namespace

TEST(LoadTranslationTable, ReadsRowsByTheFormatRules) {
  // A blank row or one with only a comment is skipped, while "," is a row with an empty string. In
  // "+65 -1 066" the -1 adds no character, which leaves "AB".
  struct Case {
    // The lengths 13 and 11 keep the embedded 0 bytes, at which a plain C string would end.
    // Literals are split after \x1a and \0 because the digits that follow would otherwise join the
    // escape.
    std::string content;
    Pairs pairs;
  } cases[] = {
      {"", {}},
      {"! only a comment\r\n   \r\n\t\r\n", {}},
      {"9\r\n32 32 32 32 32 32 32 32\r\n", {{"\t", "        "}}},
      {"65 66 ! letters\r\n67\r\n", {{"AB", "C"}}},
      {"  ! indented comment\r\n65\r\n66", {{"A", "B"}}},  // no row end after the last row
      {"65,66,,67\r\n,65\r\n", {{"ABC", "A"}}},
      {",\r\n-1\r\n", {{"", ""}}},
      {"$41\r\n+65 -1 066\r\n", {{"A", "AB"}}},
      {"65\t\t66\r\n0\r\n", {{"AB", std::string(1, '\0')}}},
      {"65 66\r\n67\x1a" "68\r\n69\r\n", {{"AB", "C"}}},  // nothing after a Ctrl-Z is read
      {std::string("65 \0 66\r\n67\r\n", 13), {{"A", "C"}}},  // a 0 where a value begins
      {std::string("65\0" "66\r\n67\r\n", 11), {{"AB", "C"}}},  // a 0 right after a value
  };
  for (const Case& c : cases) {
    Loaded loaded = Load(c.content);
    EXPECT_FALSE(loaded.ended) << c.content << loaded.messages;
    EXPECT_EQ(loaded.messages, "") << c.content;
    EXPECT_EQ(loaded.pairs, c.pairs) << c.content;
  }
}

// Two digits and 251 blanks put the 66 at characters 254 and 255, so the cut falls right behind it
// and the 45 nines are dropped.
TEST(LoadTranslationTable, KeepsOnlyTheFirst255CharactersOfARow) {
  // Uncut, the 300-character row would end in the value 66999... and be refused.
  std::string row = "65" + std::string(251, ' ') + "66" + std::string(45, '9');
  Loaded loaded = Load(row + "\r\n67\r\n");
  EXPECT_FALSE(loaded.ended) << loaded.messages;
  EXPECT_EQ(loaded.pairs, (Pairs{{"AB", "C"}}));
}

TEST(LoadTranslationTable, RefusesTheFirstBadRowWithItsMessage) {
  struct Case {
    // -1 is refused in a from-row, though a to-row may hold it. 65601 is 65536 + 65, so a value
    // cut to 16 bits would wrongly pass as "A". A comma after the 25th value already counts as one
    // item too many.
    std::string content;
    // The caret stands where the number breaks off: under the tenth digit of 99999999999, where it
    // outgrows 32 bits, and one place past the end for a lone "$" or "-".
    std::string messages;
  } cases[] = {
      {"65\r\n", "UNPAIRED TRANSLATION IN T\r\n"},
      // A lone LF ends no row and separates no values.
      {"65\n66\r\n67\r\n", "ERROR IN VALUE IN FILE T\r\n65\n66\r\n  ^\r\n"},
      {"65\r\n66\r\n67\r\n", "UNPAIRED TRANSLATION IN T\r\n"},
      {"6x\r\n66\r\n", "ERROR IN VALUE IN FILE T\r\n6x\r\n ^\r\n"},
      {".5\r\n66\r\n", "ERROR IN VALUE IN FILE T\r\n0.5\r\n ^\r\n"},
      {"65 - 66\r\n1\r\n", "ERROR IN VALUE IN FILE T\r\n-\r\n ^\r\n"},
      {"65\r\n$\r\n", "ERROR IN VALUE IN FILE T\r\n$\r\n ^\r\n"},
      {"99999999999\r\n1\r\n", "ERROR IN VALUE IN FILE T\r\n99999999999\r\n         ^\r\n"},
      {"256 6x\r\n1\r\n", "ERROR IN VALUE IN FILE T\r\n6x\r\n ^\r\n"},  // form before range
      {"-1\r\n65\r\n", "ILLEGAL VALUE -1 IN T\r\n"},
      {"256\r\n65\r\n", "ILLEGAL VALUE 256 IN T\r\n"},
      {"65\r\n-2\r\n", "ILLEGAL VALUE -2 IN T\r\n"},
      {"65\r\n65601\r\n", "ILLEGAL VALUE 65601 IN T\r\n"},
      {Repeat("1 ", 26) + "\r\n1\r\n", "OVER 25 ITEMS ON A ROW IN T\r\n"},
      {Repeat("1 ", 24) + "1,\r\n1\r\n", "OVER 25 ITEMS ON A ROW IN T\r\n"},
  };
  for (const Case& c : cases) {
    Loaded loaded = Load(c.content);
    EXPECT_TRUE(loaded.ended) << c.content;
    EXPECT_EQ(loaded.messages, c.messages) << c.content;
  }
}

// Neither row has a separator after its 25th value, unlike the refused row that ends in a comma.
TEST(LoadTranslationTable, TwentyFiveValuesFillAString) {
  Loaded loaded = Load(Repeat("65 ", 24) + "65\r\n" + Repeat("66,", 24) + "66\r\n");
  EXPECT_FALSE(loaded.ended) << loaded.messages;
  EXPECT_EQ(loaded.pairs, (Pairs{{std::string(25, 'A'), std::string(25, 'B')}}));
}

TEST(LoadTranslationTable, EnforcesEachProgramsLimit) {
  std::string pairs512 = Repeat("65\r\n66\r\n", 512);
  EXPECT_EQ(Load(pairs512).pairs.size(), 512u);
  // The limit is checked before the values of row 1025, so its malformed 6x is not what gets
  // reported.
  Loaded over = Load(pairs512 + "6x malformed\r\n");
  EXPECT_TRUE(over.ended);
  EXPECT_EQ(over.messages, "MORE THAN 512 TRANSLATIONS IN T\r\n");

  std::string pairs256 = Repeat("65\r\n66\r\n", 256);
  EXPECT_EQ(Load(pairs256, table::kTrbyteRules).pairs.size(), 256u);
  // Here the extra row is also unpaired, and again the limit is reported first.
  EXPECT_EQ(Load(pairs256 + "1\r\n", table::kTrbyteRules).messages,
            "MORE THAN 256 TRANSLATIONS IN T\r\n");
}

TEST(LoadTranslationTable, TrbyteWarnsOnceAboutStrings) {
  // Both from-strings, "AB" and "DE", are too long for filtering, yet one warning serves the whole
  // table and loading goes on.
  Loaded loaded = Load("65 66\r\n67\r\n68 69\r\n70\r\n", table::kTrbyteRules);
  EXPECT_FALSE(loaded.ended);
  EXPECT_EQ(loaded.messages,
            "WARNING: Strings cannot be filtered with TRBYTE, only characters, even\r\n"
            "though characters can be converted into strings. Thus only the first\r\n"
            "character(s) of your from-string(s) will be used in filtering.\r\n"
            "\r\n");
  EXPECT_EQ(Load("65 66\r\n67\r\n", table::kTrlineRules).messages, "");
}
