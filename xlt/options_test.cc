/*
 * Checks what ParseOptions makes of a command line, and the exact message when it refuses one.
 * Parse and Refusal are the two ways in, and Steps flattens the translations to strings so that a
 * whole chain compares in one EXPECT_EQ. The loops over cases print the arguments of one that
 * fails and go on to the next.
 */
#include "xlt/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using xlt::Mode;
using xlt::Options;
using xlt::Unmappable;

namespace {

Options Parse(std::vector<std::string_view> args) { return xlt::ParseOptions(args); }

// Gives the message of the UsageError, or "<taken>" when the command line was accepted. No case
// expects that text, so a line that should be refused and is not fails with a readable difference.
std::string Refusal(std::vector<std::string_view> args) {
  try {
    xlt::ParseOptions(args);
  } catch (const xlt::UsageError& error) {
    return error.what();
  }
  return "<taken>";
}

// The steps of a command line as "T:name" and "F:from>to".
std::vector<std::string> Steps(const Options& options) {
  std::vector<std::string> steps;
  for (const xlt::Step& step : options.steps) {
    // An empty table name marks a conversion, the same test that PrepareTranslations makes.
    steps.push_back(step.table.empty() ? "F:" + step.from + ">" + step.to : "T:" + step.table);
  }
  return steps;
}

}  // namespace

// The case -tUTF-8 -T x -fCP437 expects the conversion ahead of x although its -f comes last: a
// pair keeps the place of its first half. In the last case "--" turns -i and --x into files.
TEST(ParseOptions, TakesOptionsTheGnuWayAndTheTranslationsInTheirOrder) {
  struct Case {
    std::vector<std::string_view> args;
    std::vector<std::string> steps;
    std::vector<std::string> files;
  } cases[] = {
      {{"-T", "a.xlt", "in.txt"}, {"T:a.xlt"}, {"in.txt"}},
      {{"-Ta.xlt", "-T437utf8"}, {"T:a.xlt", "T:437utf8"}, {}},
      {{"--table=a", "--table", "b", "x", "y"}, {"T:a", "T:b"}, {"x", "y"}},
      {{"--tab=a"}, {"T:a"}, {}},  // an unambiguous beginning of a long name
      {{"-f", "CP437", "-t", "UTF-8"}, {"F:CP437>UTF-8"}, {}},
      {{"-tUTF-8", "-T", "x", "-fCP437"}, {"F:CP437>UTF-8", "T:x"}, {}},
      {{"--from-code=CP850", "--to-code=LATIN1", "-T", "tab8"}, {"F:CP850>LATIN1", "T:tab8"}, {}},
      {{"-T", "t", "-", "--", "-i", "--x"}, {"T:t"}, {"-", "-i", "--x"}},
  };
  for (const Case& c : cases) {
    const Options options = Parse(c.args);
    EXPECT_EQ(Steps(options), c.steps) << testing::PrintToString(c.args);
    EXPECT_EQ(options.files, c.files) << testing::PrintToString(c.args);
  }
}

TEST(ParseOptions, ReadsTheSettingsOfModeOutputAndUnmappableCharacters) {
  Options o = Parse({"-T", "t", "-ckv", "--bytes", "-o", "out", "--no-progress"});
  EXPECT_EQ(o.unmappable, Unmappable::kDrop);
  EXPECT_TRUE(o.keepDate);
  EXPECT_TRUE(o.verbose);
  EXPECT_EQ(o.mode, Mode::kBytes);
  EXPECT_EQ(o.output, "out");
  EXPECT_EQ(o.progress, xlt::Progress::kNever);

  // A code may be hexadecimal: 0x3f is 3 * 16 + 15 = 63.
  o = Parse({"-T", "t", "--unmappable=0x3f", "-i.bak", "a", "b"});
  EXPECT_EQ(o.unmappable, Unmappable::kReplace);
  EXPECT_EQ(o.replacement, 63);
  EXPECT_TRUE(o.inPlace);
  EXPECT_EQ(o.suffix, ".bak");

  // A required value may be the next word, as keep is here, but --in-place takes none from there:
  // a is the file and the suffix stays empty.
  o = Parse({"-T", "t", "--unmappable", "keep", "--in-place", "a"});
  EXPECT_EQ(o.unmappable, Unmappable::kKeep);
  EXPECT_EQ(o.suffix, "");
  EXPECT_EQ(Parse({"-T", "t", "--in-place=~", "a"}).suffix, "~");
  EXPECT_EQ(Parse({"-T", "t", "--stream"}).mode, Mode::kStream);
  EXPECT_EQ(Parse({"-T", "t"}).mode, Mode::kAsTheTableSays);
  EXPECT_TRUE(Parse({"-l"}).list);
  EXPECT_TRUE(Parse({"--help"}).help);
}

// Messages are compared whole, so rewording one in the parser means changing it here. The cases on
// -i carry -T t because Finish asks for a translation before it looks at -i.
TEST(ParseOptions, RefusesWhatMakesNoSenseWithTheReason) {
  struct Case {
    std::vector<std::string_view> args;
    std::string why;
  } cases[] = {
      {{}, "no translation: give -T TABLE, or -f FROM and -t TO"},
      {{"in.txt"}, "no translation: give -T TABLE, or -f FROM and -t TO"},
      {{"-f", "CP437"}, "-f needs -t TO"},
      {{"-t", "UTF-8"}, "-t needs -f FROM"},
      {{"-T"}, "option -T requires a value"},
      {{"--table"}, "option '--table' requires a value"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--frob"}, "unrecognized option '--frob'"},
      {{"--l"}, "option '--l' is ambiguous"},  // --lines or --list
      {{"--lines=yes", "-T", "t"}, "option '--lines' doesn't allow an argument"},
      {{"-T", "t", "--lines", "--bytes"}, "choose one of --lines, --bytes and --stream"},
      {{"-T", "t", "-c", "--unmappable=63"}, "choose one of -c and --unmappable"},
      {{"-T", "t", "--unmappable=256"}, "--unmappable takes a CODE from 0 to 255 or keep, not '256'"},
      {{"-T", "t", "-i", "-o", "x", "a"}, "-i and -o cannot be used together"},
      {{"-T", "t", "-i"}, "-i needs the FILEs to rewrite"},
      {{"-T", "t", "-i", "-"}, "-i cannot rewrite standard input"},
      {{"-T", "t", "-ia/b", "f"}, "the suffix of -i cannot hold '/'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.args), c.why) << testing::PrintToString(c.args);
}
