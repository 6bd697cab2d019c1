// trpipe end to end: the console stream on standard error, the data on standard output.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/harness.h"

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;

namespace {

// The usage and the help as written to a console that is no terminal: the pointers are
// code page 437 bytes.
const std::string kUsage =
    "Usage: TRPIPE [TranslationTableFile] [/s] < InputFileName > OutputFileName\r\n"
    "               \xB3                       \xB3\r\n"
    "               \xB3                       \xC0\xC4 show translations\r\n"
    "               \xC0\xC4 default TRPIPE.XLT, see SAMPLTAB.XLT for the format\r\n"
    "\r\n"
    "or TYPE InputFileName | TRPIPE [TranslationTableFile] > OutputFileName\r\n";

// Printed straight after kUsage, so its leading line end is what puts an empty line between the
// two texts.
const std::string kHelp =
    "\r\n"
    "TRPIPE is a general, configurable string substitution facility for both text\r\n"
    "and binary files.\r\n"
    "\r\n"
    "E.g. the following translation in the translation table file\r\n"
    "  10\r\n"
    "  13 10\r\n"
    "means converting the new line characters of a Unix file into line PC eolns\r\n"
    "\r\n"
    "The maximum number of translations in the translation table file is 1.\r\n"
    "Use pipes for multiple translations. Example:\r\n"
    "TYPE InputFileName | TRPIPE Table1 | TRPIPE Table2 > OutputFileName\r\n"
    "\r\n";

const std::string kRemark = "The filtering has been performed to the redirected destination\r\n";
// With /s this line opens the console text, and the two character lines follow it. The numbers
// themselves go to standard output, as Numbers() writes them.
const std::string kHeading = "The translation (shown both as ascii numbers and ascii code):\r\n";

// What the console shows after the banner, the contact line and the empty line behind
// them, with the sandbox's path shortened to "~\".
std::string Console(const Sandbox& box, const std::string& shown) {
  size_t contact = shown.find("InterNet email address: ");
  // If the contact line is missing, the search starts at npos and finds nothing, so both failures
  // end in the same early return below.
  size_t after = shown.find("\r\n\r\n", contact);
  EXPECT_NE(contact, std::string::npos) << shown;
  // The whole text is returned uncut, so the caller's comparison fails too and prints what was
  // really shown. A missing empty line has no check of its own and shows up only that way.
  if (contact == std::string::npos || after == std::string::npos) return shown;
  // The 4 skips the two line ends just found, so the result begins with the first character after
  // the empty line.
  return e2e::WithShortPaths(box, shown.substr(after + 4));
}

// The closing line: a blank, the date and time, three blanks, the elapsed time.
const std::regex kClosingLine(
    "\r\n DATE: [A-Z][a-z]{2}-[0-9]{1,2}-[A-Za-z]+-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}   "
    "ELAPSED: [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\r\n");

// The console after the filtering: the remark or not, then the closing line.
void ExpectFilteringEnd(const std::string& console, bool remark) {
  // A failed ASSERT leaves only this helper. The calling test goes on with its next statement.
  std::smatch closing;
  ASSERT_TRUE(std::regex_search(console, closing, kClosingLine)) << console;
  // The match must reach the last byte of the console, so anything written after the elapsed time
  // fails here.
  EXPECT_EQ(closing.position(0) + closing.length(0), static_cast<long>(console.size()));
  // The pattern starts with its own line end, so the line end of kRemark stays in the part before
  // the match. That part must be exactly the remark or nothing, which rules out any other message.
  EXPECT_EQ(console.substr(0, closing.position(0)), remark ? kRemark : "") << console;
}

// The /s number lines of some codes.
std::string Numbers(const std::vector<int>& codes) {
  // A blank stands between each number and its line end: Numbers({97, 98}) is "97 \r\n98 \r\n",
  // and an empty list gives an empty string.
  std::string lines;
  for (int code : codes) lines += std::to_string(code) + " \r\n";
  return lines;
}

// The pictures as a terminal shows them.
std::string InUtf8(std::string text) {
  const std::map<std::string, std::string> pictures = {
      {"\xB3", "\u2502"}, {"\xC0", "\u2514"}, {"\xC4", "\u2500"}};
  for (const auto& [cp437, utf8] : pictures) {
    // Each search starts again at the front. This ends because the UTF-8 forms, E2 94 followed by
    // 82, 94 or 80, contain none of the bytes B3, C0 and C4. Text that already holds other UTF-8
    // characters could be damaged, so pass only ASCII and the three pointers.
    for (size_t at; (at = text.find(cp437)) != std::string::npos;) text.replace(at, 1, utf8);
  }
  return text;
}

// Fills in only the arguments and the input. Tests that need terminals, closed handles, a search
// path or an output file set those fields on the result before the run.
RunOptions Options(std::vector<std::string> args, std::string input = "") {
  RunOptions options;
  options.args = std::move(args);
  options.input = std::move(input);
  return options;
}

// Checks the banner byte for byte, which the other tests skip by way of Console(). The table turns
// 97 into 98, so "a-a" becomes "b-b" and the dash shows that other bytes pass through.
TEST(Trpipe, OpensWithTheBannerAndEndsWithTheClosingLine) {
  Sandbox box;
  box.Write("t.xlt", "97\r\n98\r\n");
  RunResult r = box.Run("trpipe", {"t.xlt"}, "a-a");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "b-b");
  const std::string opening =
      "\r\n\r\nStream translator (MIT licence). XLT Tools, (Ver. 1.1) 17-Feb-95\r\n"
      "The XLT translation tools: the stream filter for pipes\r\n"
      "InterNet email address: xlt@example.org\r\n\r\n";
  // This has to be an ASSERT: substr(opening.size()) below throws when the stream is shorter than
  // the banner.
  ASSERT_EQ(r.err.substr(0, opening.size()), opening);
  ExpectFilteringEnd(r.err.substr(opening.size()), /*remark=*/true);
}

// Each row sets which of the three standard streams are terminals. Terminal input alone brings the
// help, with or without a table name, and the exit code stays 0. Terminal output only takes away
// the remark.
TEST(Trpipe, HelpsWhenInputIsTheConsoleAndRemarksOnlyWhenOutputIsRedirected) {
  struct Case {
    std::vector<std::string> args;
    bool terminalInput, terminalOutput, terminalError;
    bool help;  // otherwise the input "a-a" is filtered
  } cases[] = {
      {{}, true, false, false, true},
      {{"t.xlt"}, true, false, false, true},
      {{"missing.xlt"}, true, false, false, true},  // no table is looked for
      {{"t.xlt"}, true, false, true, true},  // the pointers in UTF-8 on a terminal
      {{"t.xlt"}, false, false, false, false},
      {{"t.xlt"}, false, true, false, false},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("t.xlt", "97\r\n98\r\n");
    RunOptions options = Options(c.args, c.terminalInput ? "" : "a-a");
    options.terminalInput = c.terminalInput;
    options.terminalOutput = c.terminalOutput;
    options.terminalError = c.terminalError;
    RunResult r = box.Run("trpipe", options);
    SCOPED_TRACE(testing::Message() << c.terminalInput << c.terminalOutput << c.terminalError);
    EXPECT_EQ(r.exitCode, 0);
    // What a terminal stream received is captured in r.terminal and not in r.err, so the place to
    // look depends on the row.
    std::string console = Console(box, c.terminalError ? r.terminal : r.err);
    if (c.help) {
      EXPECT_EQ(console, c.terminalError ? InUtf8(kUsage + kHelp) : kUsage + kHelp);
      EXPECT_EQ(r.out, "");
    } else {
      // In the row with terminal output, standard error is no terminal, so r.terminal holds the
      // data alone and can be compared as a whole.
      EXPECT_EQ(c.terminalOutput ? r.terminal : r.out, "b-b");
      ExpectFilteringEnd(console, /*remark=*/!c.terminalOutput);
    }
  }
}

// The console is compared in full, so the two error rows also prove that neither the remark nor
// the closing line follows the message. The exit code is 0 even then.
TEST(Trpipe, ReportsAStandardHandleThatGivesNoDeviceInformation) {
  struct Case {
    std::vector<std::string> args;
    // The number of the descriptor the program starts without: 0 is standard input, 1 is standard
    // output.
    int closed;
    std::string console, out;
  } cases[] = {
      {{"t.xlt"}, 0, "Error in executing PIPEDIFN, The carry flag was set\r\n", ""},
      // After the (empty) filtering.
      {{"t.xlt"}, 1, "Error in executing PIPEDOFN, The carry flag was set\r\n", ""},
      // With /s standard input is not looked at.
      {{"t.xlt", "/s"}, 0, kHeading + "a\r\nb\r\n", Numbers({97, 98})},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("t.xlt", "97\r\n98\r\n");
    RunOptions options = Options(c.args);
    options.closedHandles = {c.closed};
    RunResult r = box.Run("trpipe", options);
    EXPECT_EQ(r.exitCode, 0) << c.closed;
    EXPECT_EQ(Console(box, r.err), c.console) << c.closed;
    EXPECT_EQ(r.out, c.out) << c.closed;
  }
}

// The input "a" never shows up as "b" on standard output: a refused switch stops the run before
// filtering, and /s only displays the table. The first bad switch is the one named, spelled as it
// was typed, and a valid /s before it displays nothing. A refusal still exits with 0.
TEST(Trpipe, TakesOnlySlashSInAnyCaseAndRefusesOtherSwitchesWithTheUsage) {
  const std::string shown = kHeading + "a\r\nb\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string console, out;
  } cases[] = {
      {{"/x"}, "Invalid switch /x\r\n\r\n" + kUsage + "\a", ""},
      {{"t.xlt", "/s", "/X"}, "Invalid switch /X\r\n\r\n" + kUsage + "\a", ""},
      {{"/x", "/y"}, "Invalid switch /x\r\n\r\n" + kUsage + "\a", ""},
      {{"/sx"}, "Invalid switch /sx\r\n\r\n" + kUsage + "\a", ""},
      {{"/S", "t.xlt"}, shown, Numbers({97, 98})},
      {{"t.xlt", "/s", "/s"}, shown, Numbers({97, 98})},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("t.xlt", "97\r\n98\r\n");
    RunResult r = box.Run("trpipe", c.args, "a");
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    EXPECT_EQ(Console(box, r.err), c.console) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

// Every table holds a different pair of numbers, so the numbers on standard output tell which file
// was opened: 65 66 from the current directory, 67 68 from tables or Tables, 69 70 from more, 71
// 72 from t.xlt.
TEST(Trpipe, FindsTheGivenTableOrTheDefaultInTheCurrentDirectoryThenAlongPath) {
  const std::string notFoundAtPath =
      "THE DEFAULT TRANSLATION TABLE trpipe.xlt NOT FOUND AT PATH\r\n\a";
  struct Case {
    std::vector<std::string> files;  // of cwd.xlt, tables.xlt, Tables, more.xlt, t.xlt, sub/
    std::vector<std::string> path;   // sandbox directories, or "<unset>"
    std::vector<std::string> args;
    std::string console;  // the refusal, or empty for the display of the table found
    std::string out;
  } cases[] = {
      {{"t.xlt", "more"}, {"more"}, {"t.xlt"}, "", Numbers({71, 72})},
      {{"t.xlt"}, {}, {"t.xlt", "other.xlt"}, "", Numbers({71, 72})},  // the first name counts
      {{"cwd", "tables"}, {"tables"}, {}, "", Numbers({65, 66})},
      {{"tables", "more"}, {"missing", "tables", "more"}, {}, "", Numbers({67, 68})},
      {{"Tables"}, {"TABLES"}, {}, "", Numbers({67, 68})},  // PATH in another letter case
      {{"more", "dir"}, {"more"}, {}, "", Numbers({69, 70})},  // a directory is no table
      {{"t.xlt"}, {"missing"}, {}, notFoundAtPath, ""},
      {{"t.xlt"}, {"<unset>"}, {}, notFoundAtPath, ""},
      {{}, {}, {"none.xlt"}, "TRANSLATION TABLE ~\\none.xlt NOT FOUND\r\n\a", ""},
      {{"dir"}, {}, {"sub"}, "TRANSLATION TABLE ~\\sub NOT FOUND\r\n\a", ""},
      {{}, {}, {"?"}, "TRANSLATION TABLE ~\\? NOT FOUND\r\n\a", ""},
      {{}, {}, {"con"}, "con IS NOT ACCEPTABLE AS TRANSLATION TABLE\r\n", ""},
      {{}, {}, {"NUL"}, "NUL IS NOT ACCEPTABLE AS TRANSLATION TABLE\r\n", ""},
  };
  for (const Case& c : cases) {
    Sandbox box;
    for (const std::string& file : c.files) {
      if (file == "cwd") box.Write("trpipe.xlt", "65\r\n66\r\n");
      if (file == "tables") box.Write("tables/trpipe.xlt", "67\r\n68\r\n");
      if (file == "Tables") box.Write("Tables/TrPipe.Xlt", "67\r\n68\r\n");
      if (file == "more") box.Write("more/trpipe.xlt", "69\r\n70\r\n");
      if (file == "t.xlt") box.Write("t.xlt", "71\r\n72\r\n");
      if (file == "dir") {
        // A directory bearing the default table's name lies in the current directory, so the
        // search has to pass over it and go on to PATH. The second directory, sub, is for the row
        // that names a directory as its table.
        box.MakeDirectory("trpipe.xlt");
        box.MakeDirectory("sub");
      }
    }
    std::vector<std::string> args = c.args;
    // With /s the table is displayed and nothing is filtered, so a row needs no input to show
    // which table was taken.
    args.push_back("/s");
    RunOptions options = Options(args);
    for (const std::string& dir : c.path) {
      if (!options.path.empty()) options.path += ":";
      // The "<unset>" mark is handed on as it stands; turned into a sandbox path it would be just
      // another directory name.
      options.path += dir == "<unset>" ? dir : box.HostPath(dir);
    }
    // Rows that list no directories search one that is not expected to exist, so their table can
    // come only from the current directory.
    if (options.path.empty()) options.path = "/nonexistent";
    RunResult r = box.Run("trpipe", options);
    std::string console = Console(box, r.err);
    SCOPED_TRACE(options.path);
    EXPECT_EQ(r.exitCode, 0);
    // An empty refusal stands for success. Only the heading is compared then, because the numbers
    // checked below already identify the table.
    if (c.console.empty()) {
      EXPECT_EQ(console.substr(0, kHeading.size()), kHeading);
    } else {
      EXPECT_EQ(console, c.console);
    }
    EXPECT_EQ(r.out, c.out);
  }
}

// The single row makes the table incomplete, which is a simple way to get a message that names the
// file. No name is given on the command line, so the path shown must come from the search.
TEST(Trpipe, NamesATableFoundAlongPathByItsFullPath) {
  Sandbox box;
  box.Write("tables/trpipe.xlt", "65\r\n");
  RunOptions options = Options({}, "a");
  options.path = box.HostPath("tables");
  RunResult r = box.Run("trpipe", options);
  EXPECT_EQ(Console(box, r.err), "INSUFFICIENT DATA IN ~\\tables\\trpipe.xlt\r\nA ROW MISSING?\r\n\a");
}

// Apart from the complaint about missing rows, each refusal first repeats the offending row, cut
// to 255 characters, and then gives its message. Rows are judged in order and items from left to
// right, so one table gives one message.
TEST(Trpipe, RefusesATableThatBreaksItsRules) {
  const std::string error = "ERROR IN TRANSLATION TABLE FILE ~\\t.xlt\r\n";
  const std::string fromRange = "From-translation value out of its range [0..255]\r\n\a";
  const std::string toRange = "To-translation value out of its range [-1..255]\r\n\a";
  const std::string insufficient = "INSUFFICIENT DATA IN ~\\t.xlt\r\nA ROW MISSING?\r\n\a";
  // 2 + 249 = 251 characters, one more than a row may have. The blanks count although they carry
  // no data.
  const std::string row251 = "65" + std::string(249, ' ');
  // 5 + 295 = 300 characters, nearly all of them comment: comments count towards the length, and
  // the row repeated on the console stops at 255.
  const std::string row300 = "65 ! " + std::string(295, 'x');
  // The program writes no blank between the file name and EXCEEDS, so none belongs here.
  const std::string tooLong = "A ROW IN ~\\t.xltEXCEEDS 250 CHARACTERS\r\n\a";
  std::string lineFeedsOnly;
  // 100 times 3 is 300 characters without a carriage return. Line feeds alone end no row, so the
  // whole text is one row that is too long.
  for (int i = 0; i < 100; ++i) lineFeedsOnly += "65\n";
  // The caret stands where reading the number failed. In "1x" that is the x in column 2; a lone
  // "$" or "-" fails just behind itself, also in column 2; "9999999999" fails at its tenth digit,
  // so nine blanks precede the caret. A value that can be read but is out of range gets the range
  // line and no caret.
  struct Case {
    std::string table, console;
  } cases[] = {
      {row251 + "\r\n66\r\n", row251 + "\r\n" + tooLong},
      {"65\r\n66\r\n! " + std::string(249, '-') + "\r\n", "! " + std::string(249, '-') + "\r\n" + tooLong},
      {row300 + "\r\n66\r\n", row300.substr(0, 255) + "\r\n" + tooLong},
      {lineFeedsOnly + "\r\n66\r\n", lineFeedsOnly.substr(0, 255) + "\r\n" + tooLong},
      {"65 1x ! a comment\r\n66\r\n", "65 1x ! a comment\r\n" + error + "1x\r\n ^\r\n\a"},
      {"65\r\n66 $\r\n", "66 $\r\n" + error + "$\r\n ^\r\n\a"},
      {"65\r\n-\r\n", "-\r\n" + error + "-\r\n ^\r\n\a"},
      {"9999999999\r\n66\r\n", "9999999999\r\n" + error + "9999999999\r\n         ^\r\n\a"},
      {"1x 256\r\n66\r\n", "1x 256\r\n" + error + "1x\r\n ^\r\n\a"},  // the first item first
      {"300 1x\r\n66\r\n", "300 1x\r\n" + error + "300\r\n" + fromRange},
      {"65 256\r\n66\r\n", "65 256\r\n" + error + "256\r\n" + fromRange},
      {"-1\r\n66\r\n", "-1\r\n" + error + "-1\r\n" + fromRange},
      {"65\r\n256\r\n", "256\r\n" + error + "256\r\n" + toRange},
      {"65\r\n0 -2\r\n", "0 -2\r\n" + error + "-2\r\n" + toRange},
      {"", insufficient},
      {"! only a comment\r\n\r\n \t \r\n", insufficient},
      {"65\r\n", insufficient},
      {",,\r\n", insufficient},  // a data row of separators counts, but is one
      {"65\n66\n", insufficient},  // line feeds alone end no row
      {"65\r\n\x1a" "66\r\n", insufficient},  // nothing after a Ctrl-Z is read
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("t.xlt", c.table);
    // The input is there to prove a negative: with a refused table none of it may reach standard
    // output, not even unchanged.
    RunResult r = box.Run("trpipe", {"t.xlt"}, "abc");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Console(box, r.err), c.console) << c.table;
    EXPECT_EQ(r.out, "") << c.table;
  }
}

// The row with 243 blanks has 2 + 243 + 5 = 250 characters, the longest that is accepted; 251 is
// refused in the test above. In the row with Ctrl-Z, the 300 characters behind it would be too
// long if they were read. "$41" is hexadecimal for 65, and "+65" is the same number with a sign.
TEST(Trpipe, ReadsTheFirstTwoDataRowsAndShowsThemWithSlashS) {
  struct Case {
    std::string table;
    std::vector<int> from, to;
    std::string shown;  // the two character lines
    mode_t mode = 0644;
  } cases[] = {
      // The example: numbers on standard output, characters and names on the console.
      {"65 66\r\n-1 0 10\r\n", {65, 66}, {-1, 0, 10}, "AB\r\n<no><NUL><LF>\r\n"},
      {"! comment\r\n\r\n  \t\r\n65 ! A\r\n\r\n66,67\r\n", {65}, {66, 67}, "A\r\nBC\r\n"},
      {" 13 , 10\r\n13\t10\r\n", {13, 10}, {13, 10}, "<CR><LF>\r\n<CR><LF>\r\n"},
      {"$41 +65\r\n-1\r\n", {65, 65}, {-1}, "AA\r\n<no>\r\n"},
      {",,\r\n32 33 200 255\r\n", {}, {32, 33, 200, 255}, "\r\n<SP>!\xC8\xFF\r\n"},
      // A table of the text filter: its first translation; later rows are only measured.
      {"9\r\n32 32\r\n13\r\nzz\r\n", {9}, {32, 32}, "<HT>\r\n<SP><SP>\r\n"},
      {"65\r\n66", {65}, {66}, "A\r\nB\r\n"},  // no line end after the last row
      {"65\r\n66\r\n\x1a" + std::string(300, 'x'), {65}, {66}, "A\r\nB\r\n"},
      {"65" + std::string(243, ' ') + "! 250\r\n66\r\n", {65}, {66}, "A\r\nB\r\n"},
      {"65\r\n66\r\n", {65}, {66}, "A\r\nB\r\n", 0444},  // read-only
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("t.xlt", c.table, c.mode);
    RunResult r = box.Run("trpipe", {"t.xlt", "/s"}, "");
    EXPECT_EQ(r.exitCode, 0);
    // Standard output carries the from-numbers and then the to-numbers with nothing between them,
    // so one joined list describes it. The split between the two strings shows only in the two
    // console lines.
    std::vector<int> all = c.from;
    all.insert(all.end(), c.to.begin(), c.to.end());
    EXPECT_EQ(r.out, Numbers(all)) << c.table;
    EXPECT_EQ(Console(box, r.err), kHeading + c.shown) << c.table;
  }
}

// Two separately captured streams cannot show how their writes interleave. With all three on one
// terminal the order is visible, so output held in a buffer until the end would fail here.
// Terminal input brings no help when /s is given.
TEST(Trpipe, ShowsEachStringsNumbersBeforeItsCharactersOnOneTerminal) {
  Sandbox box;
  box.Write("trpipe.xlt", "65 66\r\n-1 0 10\r\n");
  RunOptions options = Options({"/s"});
  options.terminalInput = options.terminalOutput = options.terminalError = true;
  RunResult r = box.Run("trpipe", options);
  EXPECT_EQ(Console(box, r.terminal),
            kHeading + Numbers({65, 66}) + "AB\r\n" + Numbers({-1, 0, 10}) + "<no><NUL><LF>\r\n");
}

// When a match fails, the bytes held so far go out unchanged and are not searched again, but the
// failing byte may start a new match. With the pattern aab, "aaaab" fails at its third a: "aa"
// goes out, the third a starts afresh and "aab" becomes x, giving "aax". In "aaab" the third a
// starts afresh too, but b follows it at once, so nothing is replaced. An empty from-string puts
// the to-string after every byte.
TEST(Trpipe, SubstitutesTheInputUpToItsEndOrItsFirstCtrlZ) {
  struct Case {
    std::string table, input, output;
  } cases[] = {
      {"10\r\n13 10\r\n", "a\r\nb\n", "a\r\r\nb\r\n"},
      {"97 97 98\r\n120\r\n", "aaab xaab aaaab aaac", "aaab xx aax aaac"},
      {"97 98 99\r\n120\r\n", "xab", "xab"},
      {"65\r\n-1\r\n", "ABAB", "BB"},
      {",\r\n13\r\n", "ab", "a\rb\r"},
      {"97\r\n0 255\r\n", "a", std::string("\0\xFF", 2)},
      {"97\r\n98\r\n", "aa\x1a" "aa", "bb"},
      {"97 98\r\n120\r\n", "xa\x1a" "b", "xa"},  // a match left open at the Ctrl-Z
      {"97\r\n98\r\n", "", ""},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("t.xlt", c.table);
    // Ctrl-Z itself is not passed on, and a partial match still open there or at the end of the
    // input is written out: "xa" comes out of "xa\x1ab".
    RunResult r = box.Run("trpipe", {"t.xlt"}, c.input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.output) << c.input;
  }
}

TEST(Trpipe, SubstitutesALargeInputAcrossItsBlocks) {
  // "fox" cannot begin inside a failed match of itself, so replacing every occurrence
  // from left to right is the expected output.
  std::string input;
  // A fixed start value gives the same input in every run, so a failure can be repeated. The
  // unsigned type makes the multiplication wrap around with a defined result.
  uint32_t state = 12345;
  const char* const words[] = {"fox", "fo", "f", "ox", "foxfox", "x", "\n", "ffox"};
  while (input.size() < 3'000'000) {
    state = state * 1103515245 + 12345;
    // The upper bits are used because the low bits of such a generator repeat after a few steps.
    input += words[(state >> 16) % 8];
  }
  // This lies below the 3,000,000 bytes generated, so about 200,000 bytes follow the Ctrl-Z and
  // must not come out.
  const size_t ctrlZ = 2'800'001;
  // A view into input, not a copy: input must not grow or be reallocated while expected is being
  // built from it.
  const std::string_view text = std::string_view(input).substr(0, ctrlZ);
  std::string expected;
  size_t done = 0;
  // Copies the text between two matches, then the replacement, and resumes 3 bytes on, behind the
  // "fox" just found. The rest after the last match is added below.
  for (size_t at; (at = text.find("fox", done)) != std::string_view::npos; done = at + 3) {
    expected.append(text.substr(done, at - done)).append("wolf");
  }
  expected.append(text.substr(done));
  // The byte overwritten is the first one behind the view, so the expected text is not affected.
  input[ctrlZ] = '\x1a';
  Sandbox box;
  // The codes spell "fox" and "wolf". The replacement is one byte longer, so positions in the
  // output drift away from those in the input with every match.
  box.Write("t.xlt", "102 111 120\r\n119 111 108 102\r\n");
  RunResult r = box.Run("trpipe", {"t.xlt"}, input);
  EXPECT_EQ(r.exitCode, 0);
  // Compared as a bool so that a failure reports only a size and does not print megabytes of text.
  EXPECT_TRUE(r.out == expected) << "the output differs, " << r.out.size() << " bytes";
}

// Runs the program on bare pipes, without the harness, because the test has to write some input,
// look at the output and then write more.
TEST(Trpipe, PassesOutputOnWhileTheInputIsStillOpen) {
  Sandbox box;
  box.Write("t.xlt", "97 98\r\n88\r\n");
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // This closes the child's copies of the pipe ends. If its copy of in[1] stayed open, the
    // program would never see the end of its input, even after the test had closed its own.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // The table is named relative to the sandbox. The statuses 126 and 127 end the child with
    // _exit, so it never runs on into the rest of the test, and the last check reports them as a
    // failure.
    if (chdir(box.path().c_str()) != 0) _exit(126);
    std::string program = e2e::ProgramPath("trpipe");
    // The cast is needed because the argument list is variadic, and its end must be a null of
    // pointer type.
    execl(program.c_str(), "trpipe", "t.xlt", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  // Without this the test itself would keep the output pipe open, and read() could not report its
  // end once the program was gone.
  close(out[1]);
  // Reads what arrives within the time, until the text is there.
  auto arrived = [&](const std::string& text) {
    std::string got;
    while (got.size() < text.size()) {
      struct pollfd ready = {out[0], POLLIN, 0};
      // Each wait lasts up to 10 seconds. When it runs out, what has arrived so far is returned,
      // so the comparison shows the partial output and the test does not hang.
      if (poll(&ready, 1, 10000) != 1) break;
      char buffer[64];
      // May take in more than was asked for. The surplus stays in the result, so output sent too
      // early, such as "xxa" for "xx", fails the comparison.
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  };
  // Only the open match "a" is held back; it goes out once it has failed or matched.
  ASSERT_EQ(write(in[1], "xxa", 3), 3);
  EXPECT_EQ(arrived("xx"), "xx");
  // The b completes the held a, which becomes X. The dash goes straight through, and the new a is
  // held back in turn.
  ASSERT_EQ(write(in[1], "b-a", 3), 3);
  EXPECT_EQ(arrived("X-"), "X-");
  // The end of input settles the last open match: the a can no longer be completed, so it goes out
  // unchanged.
  close(in[1]);
  EXPECT_EQ(arrived("a"), "a");
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Trpipe, StopsWithTheRunTimeErrorWhenStandardOutputCannotBeWritten) {
  Sandbox box;
  box.Write("t.xlt", "97\r\n98\r\n");
  RunOptions options = Options({"t.xlt"}, std::string(100000, 'a'));
  // On Linux every write to this device fails as if the disk were full, while opening it succeeds.
  options.outputFile = "/dev/full";
  RunResult r = box.Run("trpipe", options);
  EXPECT_EQ(r.exitCode, 101);
  // The trailing $ makes the run-time error the last thing on the console, and the check below
  // makes sure that no closing line was written before it.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\r\n\r\nRuntime error 101 at [^ ]+\\.\r\n$")))
      << r.err;
  EXPECT_EQ(r.err.find("DATE:"), std::string::npos);
}

TEST(Trpipe, EndsQuietlyWhenItsReaderHasGone) {
  Sandbox box;
  box.Write("t.xlt", "97\r\n98\r\n");
  // 8 MiB is far more than a pipe holds, so the program is still writing when head has taken its
  // 10 bytes and closed its end.
  box.Write("big", std::string(8 << 20, 'a'));
  // The program's own status is saved to a file inside the braces, because a pipeline reports only
  // that of its last command, here head.
  std::string command = "cd '" + box.path() + "' && { '" + e2e::ProgramPath("trpipe") +
                        "' t.xlt < big 2>err; echo $? >status; } | head -c 10 >out";
  // Checks head alone, for the reason above; how the program ended is read from the status file.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(box.Read("out"), "bbbbbbbbbb");
  // A shell reports death by a signal as 128 plus its number, and SIGPIPE is 13.
  EXPECT_EQ(box.Read("status"), "141\n");  // ended by SIGPIPE
  EXPECT_EQ(box.Read("err").find("Runtime error"), std::string::npos);
}

}  // namespace
