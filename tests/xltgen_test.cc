// xltgen as a Unix program: the table on standard output, messages on standard error,
// exit status 1 on every failure.

#include <gtest/gtest.h>

#include "tests/harness.h"

using e2e::Sandbox;

// Runs xltgen as a child program and compares what it leaves behind with exact expected text. The
// failures are rows of a table taken by one loop; the successes and the failed write have tests of
// their own. Each run goes through a Sandbox, which hands back the exit status and both output
// streams in a RunResult.
TEST(Xltgen, ReportsOnStandardErrorAndFailsWithStatusOne) {
  // Only some messages end with this hint: an unknown target or a missing TO has it, while a table
  // the chosen program cannot take does not. A row therefore adds it or leaves it out on purpose.
  const std::string tryHelp = "Try 'xltgen --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--for", "dos", "CP437", "UTF-8"},
       "xltgen: --for takes trline, trbyte or trpipe, not 'dos'\n" + tryHelp},
      {{"CP437"}, "xltgen: give the character sets FROM and TO\n" + tryHelp},
      {{"NO-SUCH-SET", "UTF-8"},
       "xltgen: iconv does not know the character set NO-SUCH-SET (iconv -l lists those it "
       "knows)\n"},
      {{"--for", "trpipe", "--unmappable", "63", "CP437", "ISO-8859-1"},
       "xltgen: a table for trpipe holds one translation, and this one needs 128 "
       "translations (--for trline or --for trbyte can take them)\n"},
      {{"--for", "trbyte", "UTF-8", "CP437"},
       "xltgen: trbyte matches single bytes, but the from-string of U+00C7 has 2 bytes "
       "(--for trline can take it)\n"},
      {{"--for", "trline", "CP437", "UTF-8"},
       "xltgen: trline cannot take these translations: too many of them change each other's "
       "results (--for trbyte can)\n"},
      {{"--for", "trline", "--lf-to-crlf"},
       "xltgen: trline ends every line it writes with CR LF and reads a lone LF as an "
       "ordinary character: line-end tables are for trbyte and trpipe\n"},
      {{"--for", "trline,trbyte", "UTF-8", "CP437"},
       "xltgen: for trline this table needs helper translations that the other programs "
       "would misread: make one table for each program\n"},
      // A name that would write rows of data into the header.
      {{"--for", "trbyte", "--only", "0x41", "CP437", "ISO-8859-1//\r65\r90 !"},
       "xltgen: TO cannot hold the control code 13, since the table's comments name it\n" +
           tryHelp},
      // Characters of UTF-8 that CP850 lacks are no part of the table, so no policy acts.
      {{"--for", "trline", "--unmappable", "63", "UTF-8", "CP850"},
       "xltgen: --unmappable acts on a single-byte FROM only: a table from UTF-8 holds the "
       "characters of CP850, and every other character passes through unchanged\n" +
           tryHelp},
      {{"UTF-8", "ASCII//TRANSLIT"},
       "xltgen: the table would translate nothing: no character changes from UTF-8 to "
       "ASCII//TRANSLIT\n"},
  };
  // A sandbox for each row keeps one run from leaning on another.
  for (const Case& c : cases) {
    Sandbox box;
    e2e::RunResult r = box.Run("xltgen", c.args);
    // The expected message is printed on failure because it tells which row failed.
    EXPECT_EQ(r.exitCode, 1) << c.err;
    // A failed run must write no part of a table, or a redirected output would hold a broken one.
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Xltgen, WritesTheTableHelpAndVersionOnStandardOutput) {
  Sandbox box;
  e2e::RunResult help = box.Run("xltgen", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Only the beginning is compared, so options can be added to the help without changing this
  // test.
  EXPECT_TRUE(help.out.starts_with("Usage: xltgen [OPTION]... FROM TO\n")) << help.out;
  e2e::RunResult version = box.Run("xltgen", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("xltgen (XLT translation tools) ")) << version.out;

  e2e::RunResult table = box.Run("xltgen", {"--tabs", "2"});
  EXPECT_EQ(table.exitCode, 0);
  EXPECT_EQ(table.err, "");
  // The whole text counts, CR LF line ends included. The run names no program, yet the header must
  // spell out the default, --for trline. With --tabs 2 the row for byte 9 holds two blanks, 32 32.
  EXPECT_EQ(table.out,
            "! Translation table for trline, written by xltgen.\r\n"
            "! It turns every tab into 2 blanks, the same run wherever the tab stands (no\r\n"
            "! tab stops).\r\n"
            "! It holds 1 translation.\r\n"
            "! Made by: xltgen --for trline --tabs 2\r\n"
            "\r\n"
            "9               ! tab\r\n"
            "32 32\r\n");
}

TEST(Xltgen, FailsWhenTheTableCannotBeWritten) {
  Sandbox box;
  e2e::RunOptions options;
  // These arguments make a valid table, so the write is all that can fail.
  options.args = {"--tabs", "8"};
  // On Linux every write to this device fails with ENOSPC. A table this short may stay in a buffer
  // until a flush or close, so an error that shows only then must be caught too.
  options.outputFile = "/dev/full";
  e2e::RunResult r = box.Run("xltgen", options);
  EXPECT_EQ(r.exitCode, 1);
  // The reason after the colon is the C library's English text for ENOSPC, so the match depends on
  // the message language.
  EXPECT_EQ(r.err, "xltgen: cannot write the table: No space left on device\n");
}
