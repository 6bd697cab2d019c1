/*
 * Checks the command line in both directions: arguments to Options through Parse, and Options back
 * to text through CanonicalCommandLine. Accepted arguments are compared by the line they record,
 * which must also survive being parsed again, and refused ones by their whole message. The last
 * test covers the early return for help and version and two small helpers.
 */
#include "xltgen/options.h"

#include <gtest/gtest.h>

#include <sstream>

using xltgen::Mode;
using xltgen::Options;

namespace {

Options Parse(const std::vector<std::string>& args) {
  // The views point into args, which lasts for the call. Options holds strings of its own, so the
  // result does not depend on args afterwards.
  std::vector<std::string_view> views(args.begin(), args.end());
  return xltgen::ParseOptions(views);
}

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Splits at whitespace and knows no quoting, which is enough because no name or list in the
  // cases holds a blank.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

// The expected lines show defaults filled in and values made uniform: $3F becomes 63, 0x4 becomes
// 4, and the repeated trbyte goes while trline moves to the front. Set names are not looked up
// while parsing, so A and B will do.
TEST(ParseOptions, SpellsEveryChoiceOutInTheCommandLineItRecords) {
  struct Case {
    std::vector<std::string> args;
    std::string canonical;
  } cases[] = {
      {{"CP437", "UTF-8"}, "xltgen --for trline --unmappable refuse CP437 UTF-8"},
      {{"--for", "trbyte,trline,trbyte", "--unmappable", "$3F", "CP437", "ISO-8859-1"},
       "xltgen --for trline,trbyte --unmappable 63 CP437 ISO-8859-1"},
      {{"--unmappable=drop", "--only", "0x91-0x94,150", "--", "A", "B"},
       "xltgen --for trline --unmappable drop --only 0x91-0x94,150 A B"},
      {{"--for=trpipe", "--lf-to-crlf"}, "xltgen --for trpipe --lf-to-crlf"},
      {{"--crlf-to-lf", "--for", "trbyte"}, "xltgen --for trbyte --crlf-to-lf"},
      {{"--crlf-to-lf"}, "xltgen --for trpipe --crlf-to-lf"},
      {{"--tabs", "0x4"}, "xltgen --for trline --tabs 4"},
      // From UTF-8 there is no policy to record.
      {{"utf8//TRANSLIT", "CP437"}, "xltgen --for trline utf8//TRANSLIT CP437"},
  };
  for (const Case& c : cases) {
    std::string canonical = xltgen::CanonicalCommandLine(Parse(c.args));
    EXPECT_EQ(canonical, c.canonical);
    std::vector<std::string> again = Split(canonical);
    // ParseOptions expects only what follows the program name.
    again.erase(again.begin());
    // Reading the recorded line and writing it once more must change nothing.
    EXPECT_EQ(xltgen::CanonicalCommandLine(Parse(again)), canonical);
  }
}

// Each expected text is compared in full, so a reworded message needs a change here too. The
// literal "CP\x1a" "437" is split because the hexadecimal escape would otherwise take in the
// digits after it.
TEST(ParseOptions, RefusesMistakesByName) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "give the character sets FROM and TO"},
      {{"CP437"}, "give the character sets FROM and TO"},
      {{"a", "b", "c"}, "too many names: give only FROM and TO"},
      {{"--for", "dos", "a", "b"}, "--for takes trline, trbyte or trpipe, not 'dos'"},
      {{"--for"}, "--for needs a value"},
      {{"--unmappable", "256", "a", "b"}, "--unmappable takes a code from 0 to 255, not '256'"},
      {{"--only", "5-3", "a", "b"},
       "--only takes bytes from 0 to 255 and ranges such as 0x91-0x94, not '5-3'"},
      {{"--tabs", "4", "a", "b"}, "--lf-to-crlf, --crlf-to-lf and --tabs take no character sets"},
      {{"--lf-to-crlf", "--tabs", "2"}, "choose one of --lf-to-crlf, --crlf-to-lf and --tabs"},
      {{"--unmappable", "drop", "--lf-to-crlf"},
       "--unmappable and --only belong to character set tables"},
      {{"--lf-to-crlf=yes"}, "--lf-to-crlf takes no value"},
      {{"-x", "a", "b"}, "unknown option -x"},
      // A CR would begin a row of data in the comment that names the value, a Ctrl-Z
      // would end the table there.
      {{"CP437", "ISO-8859-1//\r65\r90 !"},
       "TO cannot hold the control code 13, since the table's comments name it"},
      {{"CP\x1a" "437", "UTF-8"},
       "FROM cannot hold the control code 26, since the table's comments name it"},
      {{"CP437", "UTF-8\x7f"},
       "TO cannot hold the control code 127, since the table's comments name it"},
      {{"--only", "0x41\n", "a", "b"},
       "--only cannot hold the control code 10, since the table's comments name it"},
      // No policy can act on the characters of a several-byte FROM that TO lacks.
      {{"--unmappable", "refuse", "utf-8", "CP850"},
       "--unmappable acts on a single-byte FROM only: a table from utf-8 holds the "
       "characters of CP850, and every other character passes through unchanged"},
      {{"--unmappable=63", "UTF8//IGNORE", "CP437"},
       "--unmappable acts on a single-byte FROM only: a table from UTF8//IGNORE holds the "
       "characters of CP437, and every other character passes through unchanged"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      // Reached only when Parse accepts the arguments, since a throw skips it.
      ADD_FAILURE() << c.message;
    } catch (const xltgen::UsageFailure& failure) {
      EXPECT_EQ(failure.what(), c.message);
    }
  }
}

TEST(ParseOptions, HelpAndVersionWinOverTheRest) {
  // --help is met before --bogus and returns at once, so the unknown option is not read and the
  // single name is not counted.
  EXPECT_EQ(Parse({"a", "--help", "--bogus"}).mode, Mode::kHelp);
  EXPECT_EQ(Parse({"--version"}).mode, Mode::kVersion);
  // One byte, a range of two and one more make 1 + 2 + 1 = 4, with the 0x, $ and decimal forms
  // mixed in one list.
  EXPECT_EQ(xltgen::ParseByteList("0x41,$42-$43,255").count(), 4u);
  EXPECT_EQ(xltgen::ProgramList({xltgen::Program::kTrline, xltgen::Program::kTrbyte,
                                 xltgen::Program::kTrpipe}),
            "trline, trbyte and trpipe");
}
