// sampltab.xlt, the table that the help texts point to: every program reads it without
// a complaint and does what its comments say.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/models.h"
#include "tests/harness.h"

using e2e::Sandbox;

namespace {

// Binary mode leaves the CR LF pairs as they are for the checks on row ends; a file that cannot be
// opened gives an empty string.
std::string SampleTable() {
  std::ifstream in(XLT_SOURCE_DIR "/sampltab.xlt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The output after the two banner lines.
std::string AfterBanner(const std::string& out) {
  // Without a line end, first + 2 wraps round to 1, the second search fails too and the text comes
  // back whole.
  size_t first = out.find("\r\n");
  size_t second = out.find("\r\n", first + 2);
  return second == std::string::npos ? out : out.substr(second + 2);
}

}  // namespace

TEST(SampleTable, TrlineAndTrbyteShowItWithoutAComplaint) {
  const std::string display =
      "\r\n\r\n"
      "<HT>\r\n<SP><SP><SP><SP><SP><SP><SP><SP>\r\n\r\n"
      "<FF>\r\n\r\n\r\n"
      "`\r\n'\r\n\r\n"
      "\xab\r\n1/2\r\n\r\n";
  for (const char* program : {"trline", "trbyte"}) {
    Sandbox box;
    box.Write("sampltab.xlt", SampleTable());
    // Neither name exists in the sandbox: /s shows the table without needing a source or
    // destination.
    e2e::RunResult r = box.Run(program, {"x", "x", "sampltab.xlt", "/s"});
    EXPECT_EQ(AfterBanner(r.out), display) << program;
  }
}

TEST(SampleTable, TranslatesAsItsCommentsSay) {
  for (const char* program : {"trline", "trbyte"}) {
    Sandbox box;
    box.Write("sampltab.xlt", SampleTable());
    // The tab becomes eight blanks, the form feed vanishes, the backquote turns into an apostrophe
    // and byte 0xab into 1/2.
    box.Write("in.txt", "a\tb\x0c`c\xab\r\n");
    box.Run(program, {"in.txt", "out.txt", "sampltab.xlt"});
    EXPECT_EQ(box.Read("out.txt"), "a        b'c1/2\r\n") << program;
  }
}

TEST(SampleTable, KeepsTheRulesOfTrpipeWhichTakesTheTabTranslation) {
  const std::string table = SampleTable();
  const models::SingleTranslation pipe = models::ReadSingleTranslation(table, "sampltab.xlt");
  EXPECT_FALSE(pipe.ended) << pipe.messages;
  EXPECT_EQ(pipe.from, std::vector<int>{9});
  EXPECT_EQ(pipe.to, std::vector<int>(8, 32));
  // Every row ends with CR LF, and none needs more than 78 columns.
  std::istringstream rows(table);
  for (std::string row; std::getline(rows, row);) {
    ASSERT_TRUE(row.ends_with("\r")) << row;
    // getline removes only the LF, so the CR still counts: 78 columns make a size of 79.
    EXPECT_LE(row.size(), 79u) << row;
  }
}

TEST(SampleTable, TrpipeShowsTheTabTranslation) {
  if (!std::filesystem::exists(e2e::ProgramPath("trpipe"))) GTEST_SKIP() << "trpipe is not built";
  Sandbox box;
  box.Write("sampltab.xlt", SampleTable());
  e2e::RunResult r = box.Run("trpipe", {"sampltab.xlt", "/s"});
  // One number to a row with a trailing blank: the from-code 9, then the eight to-codes 32.
  std::string numbers = "9 \r\n";
  for (int i = 0; i < 8; ++i) numbers += "32 \r\n";
  EXPECT_EQ(r.out, numbers);
}
