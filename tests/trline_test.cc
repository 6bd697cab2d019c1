// trline end to end: the command line, the checks that protect the user's files, the
// questions, the console, the translation and its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "tests/harness.h"
#include "tests/support/utc_time.h"

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::Tidy;

namespace {

// Tests that compare r.out directly need this text in front; those that go through Tidy do not.
const std::string kBanner =
    "Line translator (MIT licence). XLT Tools, (Ver. 1.6) 7-Feb-94\r\n"
    "The XLT translation tools: text and binary file filters\r\n";
const std::string kUsage =
    "Usage: TRLINE SourceFile DestinationFile [translation table]\r\n"
    "       [/f(orce overwrite)] [/k(eep date)] [/m(ore)] [/n(o crt)]\r\n"
    "       [/p(ause)] [/s(how translation table)]\r\n";
// Expected when fewer than two file names are given. An invalid switch after two names gives
// kUsage alone, without the closing line about instructions.
const std::string kShortUsage = "\r\n" + kUsage + "\r\n   or: TRLINE ? for instructions\r\n";
// A tab becomes eight blanks wherever it stands, with no regard to columns. The fixture's first
// row is then 3 + 8 + 3 characters and the second 5, which with two CR LFs makes the 23 bytes in
// the expected reports.
const std::string kTabTable = "9\r\n32 32 32 32 32 32 32 32\r\n";
// a.txt of the fixture through the tab table, and its report line.
const std::string kTranslated = "one        two\r\nthree\r\n";

// A sandbox with a source a.txt and the default table trline.xlt (tabs to blanks).
struct TextFixture {
  // No b.txt is made, so a run into it asks nothing unless the test writes one first.
  TextFixture() {
    box.Write("a.txt", "one\ttwo\r\nthree\r\n");
    box.Write("trline.xlt", kTabTable);
  }
  // With the default input a question meets the end of input, which the program takes as no.
  RunResult Run(std::vector<std::string> args, std::string input = "") {
    return box.Run("trline", std::move(args), std::move(input));
  }
  // Open to the tests, which add their own files before Run and look at the results afterwards.
  // Each fixture has its own sandbox, so nothing carries over between fixtures.
  Sandbox box;
};

}  // namespace

TEST(TrlineCommandLine, UsageHelpAndInvalidSwitches) {
  TextFixture f;
  const std::string invalid = "\r\nInvalid parameter ";
  struct Case {
    // "/FK" shows that switches cannot be joined, and "/force" that the bracketed rest of a word
    // in the usage text is not part of the switch.
    std::vector<std::string> args;
    std::string afterBanner;
  } cases[] = {
      {{}, kShortUsage},
      {{"a.txt"}, kShortUsage},
      {{"a.txt", "/x"}, kShortUsage},  // the missing destination is seen first
      {{"a.txt", "b.txt", "/x"}, invalid + "/x\r\n\r\n" + kUsage},
      {{"/FK", "a.txt", "b.txt"}, invalid + "/FK\r\n\r\n" + kUsage},
      {{"a.txt", "b.txt", "/force"}, invalid + "/force\r\n\r\n" + kUsage},
  };
  for (const Case& c : cases) {
    RunResult r = f.Run(c.args);
    // A refused command line still exits with 0; the text is the only sign of the refusal.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + c.afterBanner) << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "");
  }
  // The cases share one fixture, so this single check covers them all: none of the refused command
  // lines made a destination.
  EXPECT_FALSE(f.box.Exists("b.txt"));

  RunResult help = f.Run({"?", "a.txt"});
  EXPECT_TRUE(help.out.starts_with(kBanner + "InterNet email address: xlt@example.org\r\n\r\n" +
                                   kUsage + "\r\nTRLINE is a configurable"));
  EXPECT_TRUE(help.out.ends_with("\r\nselect /s, the translation is not made, only the table is shown."));
  EXPECT_NE(help.out.find("The maximum number of different translations is 512. The maximum number of\r\n"
                          "characters in a translation string is 25. E.g. the translation\r\n"
                          "   9\r\n  32 32 32 32 32 32 32 32\r\n"),
            std::string::npos);

  // "?" second is a name like any other, refused by the name check.
  RunResult second = f.Run({"a.txt", "?"});
  EXPECT_EQ(Tidy(f.box, second.out), "\r\nCHARACTER ? NOT ALLOWED IN FILENAME ?\r\n");
}

TEST(TrlineCommandLine, SwitchesInAnyCaseAndPlaceAndAFourthNameIgnored) {
  TextFixture f;
  // Names are taken by position once the switches are set aside: source, destination, table, and a
  // fourth that plays no part.
  RunResult r = f.Run({"/F", "a.txt", "/n", "b.txt", "trline.xlt", "ignored.txt", "/K"});
  EXPECT_EQ(Tidy(f.box, r.out), "\r\nFILE ~\\b.txt READY, SIZE 23 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n");
  EXPECT_EQ(f.box.Read("b.txt"), kTranslated);
}

TEST(TrlineCommandLine, PauseWaitsForADiskChangeBeforeTheSourceIsExamined) {
  TextFixture f;
  // The newline answers the pause. As the message about the missing file comes after the prompt, a
  // source on a disk that is still to be inserted can be found.
  RunResult r = f.Run({"missing.txt", "b.txt", "/p"}, "\n");
  // The three bytes at the end of the prompt are the Enter key sign as sent to a pipe; a terminal
  // gets it in UTF-8. No line break follows, so the next message starts on the same line.
  EXPECT_EQ(Tidy(f.box, r.out),
            "\r\nChange the disk if necessary, To continue: press \xAE\xCD\xBC"
            "FILE ~\\missing.txt NOT FOUND\r\n\a");
}

TEST(TrlineTranslation, LinesAreTranslatedAndEndedWithCrLf) {
  struct Case {
    // Entries work one after another on the whole line: with a to b and then b to c, "abc" becomes
    // "bbc" and then "ccc". Within one entry the scan moves on past what it has put in, so a to aa
    // ends, and "aaa" with aa to x gives "xa". The literal is split after \x1a because the d of
    // "dropped" would be read as part of the hex code.
    std::string table, source, destination;
    // CR ends a row and LF alone does not, so "a\nb\rc\r\nlast" counts 3 rows. The last one has no
    // ending in the source and gets CR LF in the destination.
    int rows;
  } cases[] = {
      {"", "", "", 0},
      {"", "a\nb\rc\r\nlast", "a\nb\r\nc\r\nlast\r\n", 3},  // a lone LF stays a character
      {"", "kept\r\n\x1a" "dropped\r\n", "kept\r\n", 1},
      {"97\r\n98\r\n98\r\n99\r\n", "abc\r\n", "ccc\r\n", 1},
      {"97 97\r\n120\r\n", "aaa\r\n", "xa\r\n", 1},
      {"97\r\n97 97\r\n", "banana\r\n", "baanaanaa\r\n", 1},
      {"97\r\n-1\r\n", "banana\r\n", "bnn\r\n", 1},
      {"", std::string(248, 'x'), std::string(248, 'x') + "\r\n", 1},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("a.txt", c.source);
    box.Write("t.xlt", c.table);
    RunResult r = box.Run("trline", {"a.txt", "b.txt", "t.xlt"});
    EXPECT_EQ(box.Read("b.txt"), c.destination) << c.source;
    EXPECT_EQ(Tidy(box, r.out), "\r\nFILE ~\\b.txt READY, SIZE " +
                                    std::to_string(c.destination.size()) + " BYTES, " +
                                    std::to_string(c.rows) + " ROWS, <stamp>\r\n DATE\r\n")
        << c.source;
  }
}

TEST(TrlineTranslation, ARowOver248CharactersDiscardsTheDestination) {
  Sandbox box;
  // 249 is one more than the limit. The short row ahead of it is good, yet the destination must go
  // as a whole.
  box.Write("a.txt", "short\r\n" + std::string(249, 'x') + "\r\n");
  box.Write("trline.xlt", "");
  RunResult r = box.Run("trline", {"a.txt", "b.txt"});
  EXPECT_EQ(Tidy(box, r.out),
            "\r\nA ROW IN ~\\a.txt EXCEEDS 248 CHARACTERS\r\nFILE ~\\b.txt DISCARDED\r\n");
  EXPECT_FALSE(box.Exists("b.txt"));
}

// A line whose translation does not fit in 255 characters stops the run, whatever the
// destination, and no line is ever written shorter than its translation: a file is
// discarded, in place the source stays, on the console the lines before it are shown.
TEST(TrlineTranslation, ALineWhoseTranslationDoesNotFitStopsTheRun) {
  // The length limit holds after each entry, not only at the end. 200 letters would swell to 400
  // and shrink back to 200, but the run stops at the first step; 127 reach 254, fit, and return to
  // 127.
  const std::string doubling = "97\r\n97 97\r\n97 97\r\n97\r\n";  // a to aa, then aa back to a
  struct Case {
    const char* what;
    // With the tab table 31 tabs give 248 blanks, and seven digits fill the line to 255 exactly.
    // 32 tabs give 256, one too many.
    std::string table;
    std::string line;
    std::string translated;  // empty when it does not fit
  } cases[] = {
      {"to 255 exactly", kTabTable, std::string(31, '\t') + "1234567",
       std::string(248, ' ') + "1234567"},
      {"to 256", kTabTable, std::string(32, '\t'), ""},
      {"past 255 and back below", doubling, std::string(200, 'a'), ""},
      {"to 254 and back", doubling, std::string(127, 'a'), std::string(127, 'a')},
  };
  // The rows around the tested line must come through both tables unchanged. They hold no tab, and
  // the a in "last line" is doubled and then halved again.
  const std::string before = "first line\r\n";
  for (const Case& c : cases) {
    for (const char* destination : {"b.txt", "a.txt", "con"}) {
      Sandbox box;
      box.Write("a.txt", before + c.line + "\r\nlast line\r\n");
      box.Write("trline.xlt", c.table);
      const std::string source = box.Read("a.txt");
      // /f keeps the overwrite question away, and /n sends console text to standard output, where
      // its place before the message can be checked.
      RunResult r = box.Run("trline", {"a.txt", destination, "/f", "/n"});
      const std::string where = std::string(c.what) + " into " + destination;
      const std::string name(destination);
      if (!c.translated.empty()) {
        EXPECT_EQ(r.out.find("EXCEEDS"), std::string::npos) << where << r.out;
        const std::string written = before + c.translated + "\r\nlast line\r\n";
        if (name == "con") {
          // Only the beginning is compared, because the date line follows the text.
          EXPECT_TRUE(Tidy(box, r.out).starts_with("\r\n" + written)) << where;
        } else {
          EXPECT_EQ(box.Read(name), written) << where;
        }
        continue;
      }
      // The message about the row is common to the three destinations. In place, the same-file
      // notice comes first and the discarded work file is named; on the console the row before the
      // long one has already been shown and stays.
      std::string expected = "\r\n";
      if (name == "a.txt") expected += "SAME SOURCE AND DESTINATION ~\\a.txt\r\n";
      if (name == "con") expected += before;
      expected += "A ROW IN ~\\a.txt EXCEEDS 255 CHARACTERS WHEN TRANSLATED\r\n";
      if (name == "b.txt") expected += "FILE ~\\b.txt DISCARDED\r\n";
      if (name == "a.txt") expected += "FILE ~\\xltwrk$$.tmp DISCARDED\r\nFILE ~\\a.txt IS UNCHANGED\r\n";
      EXPECT_EQ(Tidy(box, r.out), expected) << where;
      EXPECT_EQ(box.Read("a.txt"), source) << where;
      EXPECT_FALSE(box.Exists("b.txt")) << where;
      // A failed in-place run must not leave its work file, or the next run would stop to ask
      // about it.
      EXPECT_FALSE(box.Exists("xltwrk$$.tmp")) << where;
    }
  }
}

TEST(TrlineTranslation, ShowTableTranslatesNothing) {
  Sandbox box;
  box.Write("trline.xlt", kTabTable + "65 32\r\n-1\r\n");
  // Neither the missing source nor the missing directory is complained about, so with /s neither
  // name is looked at.
  RunResult r = box.Run("trline", {"missing.txt", "nodir\\b.txt", "/s"});
  // Each entry is shown as a from line, a to line and a blank one. The to-string of the second
  // entry is empty, so its line is blank as well.
  EXPECT_EQ(r.out, kBanner + "\r\n\r\n<HT>\r\n<SP><SP><SP><SP><SP><SP><SP><SP>\r\n\r\n"
                             "A<SP>\r\n\r\n\r\n");
}

TEST(TrlineTextCheck, RefusesWhatIsNoTextFile) {
  struct Case {
    // The limit of 254 includes the line ending: 252 characters with CR LF pass and 253 do not. LF
    // alone ends no line, so the last case counts as a single one of 301 characters. Control
    // characters are refused, but not after a Ctrl-Z, where the check stops.
    std::string source;
    bool accepted;
  } cases[] = {
      {std::string(252, 'x') + "\r\n", true},
      {std::string(253, 'x') + "\r\n", false},
      {std::string(254, 'x'), true},
      {std::string(255, 'x'), false},
      {"a\x01\r\n", false},
      {std::string("ab\0", 3), false},
      {"ab\r\n\x1a\x01\x02", true},
      {std::string(150, 'x') + "\n" + std::string(149, 'x') + "\n", false},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("a.txt", c.source);
    box.Write("trline.xlt", "");
    RunResult r = box.Run("trline", {"a.txt", "b.txt"});
    if (c.accepted) {
      // Accepted means only that this check lets the file through. A row of 252 characters is then
      // refused by the limit of 248, so neither success nor a destination may be expected here.
      EXPECT_EQ(r.out.find("IS NOT A TEXT FILE"), std::string::npos) << c.source.size();
    } else {
      EXPECT_EQ(Tidy(box, r.out), "\r\nFILE ~\\a.txt IS NOT A TEXT FILE\r\n\a") << c.source.size();
      EXPECT_FALSE(box.Exists("b.txt"));
    }
  }
}

TEST(TrlineSourceChecks, EachRefusalWithItsMessageAndBeep) {
  struct Case {
    // The beep belongs to a source name that is malformed, is a directory or cannot be found.
    // Refusals of con, of duplicates, of the table and of the destination are silent. The default
    // table counts as a duplicate even when it is not named, and names are compared without regard
    // to case.
    std::vector<std::string> args;
    std::string messages;
  } cases[] = {
      {{"missing.txt", "b.txt"}, "FILE ~\\missing.txt NOT FOUND\r\n\a"},
      {{"nodir\\a.txt", "b.txt"}, "PATH ~\\nodir\\ NOT FOUND\r\n\a"},
      {{"sub", "b.txt"}, "~\\sub IS A DIRECTORY\r\n\a"},
      {{"my file", "b.txt"}, "CHARACTER   NOT ALLOWED IN FILENAME my file\r\n\a"},
      {{"toolongname.txt", "b.txt"}, "FILENAME toolongname.txt TOO LONG\r\n\a"},
      {{"CON", "b.txt"}, "CON IS UNACCEPTABLE, THE TEXT MUST BE TAKEN FROM A DISKFILE\r\n"},
      {{"trline.xlt", "b.txt", "TRLINE.XLT"}, "DUPLICATE FILE NAME ~\\trline.xlt\r\n"},
      {{"trline.xlt", "b.txt"}, "DUPLICATE FILE NAME ~\\trline.xlt\r\n"},
      {{"a.txt", "trline.xlt", "trline.xlt"}, "DUPLICATE FILE NAME ~\\trline.xlt\r\n"},
      {{"a.txt", "b.txt", "con"}, "con IS NOT ACCEPTABLE AS TRANSLATION TABLE\r\n"},
      {{"a.txt", "b.txt", "none.xlt"}, "TRANSLATION TABLE ~\\none.xlt NOT FOUND\r\n"},
      {{"a.txt", "b.txt", "nodir\\t.xlt"}, "PATH ~\\nodir\\ NOT FOUND\r\n"},
      {{"a.txt", "b.txt", "sub"}, "~\\sub IS A DIRECTORY\r\n"},
      {{"a.txt", "b/c.txt"}, "CHARACTER / NOT ALLOWED IN FILENAME b/c.txt\r\n"},
  };
  for (const Case& c : cases) {
    TextFixture f;
    f.box.MakeDirectory("sub");
    RunResult r = f.Run(c.args);
    EXPECT_EQ(Tidy(f.box, r.out), "\r\n" + c.messages) << testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(f.box.Exists("b.txt"));
    // On the host the slash in "b/c.txt" separates directories, so a name let through could have
    // made a directory b.
    EXPECT_FALSE(f.box.Exists("b"));
  }
}

TEST(TrlineSourceChecks, AReadOnlySourceAndTableAreRead) {
  TextFixture f;
  // Taking write permission away shows that reading the source and the table does not depend on
  // it.
  chmod(f.box.HostPath("a.txt").c_str(), 0444);
  chmod(f.box.HostPath("trline.xlt").c_str(), 0444);
  f.Run({"a.txt", "b.txt"});
  EXPECT_EQ(f.box.Read("b.txt"), kTranslated);
}

TEST(TrlineDestination, AnExistingFileIsOverwrittenOnlyAfterYes) {
  const std::string asked = "\r\nFILE ~\\b.txt ALREADY EXISTS\r\nOVERWRITE (N,y)? ";
  struct Case {
    // Only a single letter counts as an answer. "yes" and "maybe" bring a beep and the question
    // again, while an empty line or the end of input means no.
    std::string answers;
    std::string messages;
    bool overwritten;
  } cases[] = {
      {"y\n", asked + "FILE ~\\b.txt READY, SIZE 23 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n", true},
      {"n\n", asked, false},
      {"\n", asked, false},
      {"", asked, false},
      {"yes\nmaybe\nY\n",
       asked + "\aOVERWRITE (N,y)? \aOVERWRITE (N,y)? " +
           "FILE ~\\b.txt READY, SIZE 23 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n",
       true},
  };
  for (const Case& c : cases) {
    TextFixture f;
    f.box.Write("b.txt", "precious");
    RunResult r = f.Run({"a.txt", "b.txt"}, c.answers);
    EXPECT_EQ(Tidy(f.box, r.out), c.messages) << c.answers;
    EXPECT_EQ(f.box.Read("b.txt"), c.overwritten ? kTranslated : "precious");
  }
  // No input is given, and a question would then be answered with no. The overwritten file
  // therefore proves that /f asked nothing.
  TextFixture forced;
  forced.box.Write("b.txt", "precious");
  RunResult r = forced.Run({"a.txt", "b.txt", "/f"});
  EXPECT_EQ(forced.box.Read("b.txt"), kTranslated);
}

TEST(TrlineDestination, QuestionsAreAnsweredOnTheTerminalAfterTheyAppear) {
  TextFixture f;
  f.box.Write("b.txt", "precious");
  RunOptions options;
  options.args = {"a.txt", "b.txt"};
  options.terminalInput = options.terminalOutput = true;
  // Each reply is sent once its prompt has appeared. "no" is longer than one letter, so it is
  // turned down with a beep and the second prompt gets the "y".
  options.answers = {{"OVERWRITE (N,y)? ", "no\n"}, {"OVERWRITE (N,y)? ", "y\n"}};
  RunResult r = f.box.Run("trline", options);
  // A prompt held back in a buffer would never be answered, and the run would end by the time
  // limit.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(Tidy(f.box, r.terminal),
            "\r\nFILE ~\\b.txt ALREADY EXISTS\r\nOVERWRITE (N,y)? \aOVERWRITE (N,y)? "
            "FILE ~\\b.txt READY, SIZE 23 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n");
  EXPECT_EQ(f.box.Read("b.txt"), kTranslated);
}

TEST(TrlineDestination, RefusedNamesAndCreationFailures) {
  struct Case {
    // /f answers the question about overwriting but does not get past a directory or a read-only
    // file. The path on d: is shown in full, since it lies outside the sandbox.
    std::vector<std::string> args;
    std::string messages;
  } cases[] = {
      {{"a.txt", "c:\\"}, "NO FILENAME\r\n"},
      {{"a.txt", "x.textfile"}, "EXTENSION MUST NOT EXCEED THREE CHARACTERS\r\n"},
      {{"a.txt", "clock$"}, "FILENAME clock$ ILLEGAL\r\n"},
      {{"a.txt", "nodir\\b.txt"},
       "FILE ACCESS TO ~\\nodir\\b.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 3\r\n"},
      {{"a.txt", "sub", "/f"}, "FILE ACCESS TO ~\\sub DENIED\r\nFILE IS READ-ONLY OR DISK IS FULL\r\n"},
      {{"a.txt", "ro.txt", "/f"},
       "FILE ACCESS TO ~\\ro.txt DENIED\r\nFILE IS READ-ONLY OR DISK IS FULL\r\n"},
      {{"a.txt", "d:\\b.txt"}, "FILE ACCESS TO d:\\b.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 3\r\n"},
  };
  for (const Case& c : cases) {
    TextFixture f;
    f.box.MakeDirectory("sub");
    f.box.Write("ro.txt", "keep", 0444);
    RunResult r = f.Run(c.args);
    EXPECT_EQ(Tidy(f.box, r.out), "\r\n" + c.messages) << testing::PrintToString(c.args);
    EXPECT_EQ(f.box.Read("ro.txt"), "keep");
  }
}

TEST(TrlineInPlace, TheWorkFileIsCopiedBackOverTheSource) {
  const std::string same = "\r\nSAME SOURCE AND DESTINATION ~\\a.txt\r\n";
  const std::string question = "IS THIS ACCEPTABLE TO YOU (N,y)? ";
  const std::string ready = "FILE ~\\a.txt READY, SIZE 23 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string answers;
    std::string messages;
    bool translated;
  } cases[] = {
      {{"a.txt", ".\\A.TXT"}, "y\n", same + question + ready, true},
      {{"a.txt", "a.txt"}, "\n", same + question, false},
      {{"a.txt", "a.txt", "/f"}, "", same + ready, true},
      {{"a.txt", "link.txt"}, "y\n", same + question + ready, true},  // a link is the same file
  };
  for (const Case& c : cases) {
    TextFixture f;
    // Without the link, link.txt would be a new file and its case would test an ordinary copy, so
    // a failure ends the test here.
    ASSERT_EQ(symlink("a.txt", f.box.HostPath("link.txt").c_str()), 0);
    RunResult r = f.Run(c.args, c.answers);
    EXPECT_EQ(Tidy(f.box, r.out), c.messages) << testing::PrintToString(c.args);
    EXPECT_EQ(f.box.Read("a.txt"), c.translated ? kTranslated : "one\ttwo\r\nthree\r\n");
    // Holds for the refused run as well: the work file must not be left behind whichever way the
    // question is answered.
    EXPECT_FALSE(f.box.Exists("xltwrk$$.tmp"));
  }
}

TEST(TrlineInPlace, AnOldWorkFileIsAskedAboutAndAReadOnlySourceKeepsItsText) {
  TextFixture old;
  old.box.Write("xltwrk$$.tmp", "left by an earlier run", 0600);
  // Two answers are needed, the first for rewriting the source and the second for replacing the
  // old work file.
  RunResult r = old.Run({"a.txt", "a.txt"}, "y\ny\n");
  EXPECT_EQ(Tidy(old.box, r.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\a.txt\r\nIS THIS ACCEPTABLE TO YOU (N,y)? "
            "FILE ~\\xltwrk$$.tmp ALREADY EXISTS\r\nOVERWRITE (N,y)? "
            "FILE ~\\a.txt READY, SIZE 23 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n");
  EXPECT_EQ(old.box.Read("a.txt"), kTranslated);

  TextFixture readOnly;
  chmod(readOnly.box.HostPath("a.txt").c_str(), 0444);
  r = readOnly.Run({"a.txt", "a.txt", "/f"});
  // The translation is finished before the copy back fails, so it is kept for the user in the work
  // file. This differs from a row that does not fit, where the work file holds only a part and is
  // discarded.
  EXPECT_EQ(Tidy(readOnly.box, r.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\a.txt\r\nFILE ~\\a.txt CANNOT BE REWRITTEN\r\n"
            "FILE ~\\a.txt IS UNCHANGED\r\nTHE TRANSLATION IS KEPT IN ~\\xltwrk$$.tmp\r\n\a");
  EXPECT_EQ(readOnly.box.Read("a.txt"), "one\ttwo\r\nthree\r\n");
  EXPECT_EQ(readOnly.box.Read("xltwrk$$.tmp"), kTranslated);

  // The work file itself as source and destination is refused, not looped on.
  TextFixture work;
  work.box.Write("xltwrk$$.tmp", "one\ttwo\r\n");
  // In place the translation goes to xltwrk$$.tmp first, which here is the source itself; writing
  // it would destroy the text still to be read.
  r = work.Run({"xltwrk$$.tmp", "xltwrk$$.tmp", "/f"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(Tidy(work.box, r.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\xltwrk$$.tmp\r\n"
            "FILE ~\\xltwrk$$.tmp IS THE WORK FILE AND CANNOT BE ITS OWN DESTINATION\r\n");
  EXPECT_EQ(work.box.Read("xltwrk$$.tmp"), "one\ttwo\r\n");
}

TEST(TrlineReport, KeepDateGivesTheSourcesStampToTheDestination) {
  struct Case {
    // The odd second comes back as 58 because DOS stamps count in steps of two seconds. The second
    // case covers a year shown as 00.
    time_t when;
    std::string shown;
  } cases[] = {
      {testing_support::UtcTime(1999, 12, 31, 23, 59, 59), "31-Dec-99 23:59:58"},
      {testing_support::UtcTime(2000, 1, 1, 0, 0, 0), "1-Jan-00 00:00:00"},
  };
  for (const Case& c : cases) {
    TextFixture f;
    f.box.SetModificationTime("a.txt", c.when);
    RunResult r = f.Run({"a.txt", "b.txt", "/k"});
    // The date line changes with the run and is therefore copied from the output itself. Only the
    // report line, with the stamp left visible, is really compared.
    EXPECT_EQ(e2e::WithShortPaths(f.box, r.out).substr(kBanner.size()),
              "\r\nFILE ~\\b.txt READY, SIZE 23 BYTES, 2 ROWS, " + c.shown + "\r\n" +
                  r.out.substr(r.out.rfind(" DATE: ")));
    // A minute has an even number of seconds, so rounding the time_t down to even does the same to
    // the seconds shown.
    EXPECT_EQ(f.box.ModificationTime("b.txt"), c.when - c.when % 2);
  }
}

TEST(TrlineConsole, TextGoesToTheConsoleUnlessNoCrtSendsItToStandardOutput) {
  TextFixture f;
  RunResult r = f.Run({"a.txt", "CON"});
  // The test sees the console as standard error, apart from the messages on standard output. With
  // /n the text moves over to those messages and standard error stays empty.
  EXPECT_EQ(r.err, kTranslated);
  EXPECT_EQ(Tidy(f.box, r.out), "\r\n\r\n DATE\r\n");  // no report for the console

  r = f.Run({"a.txt", "con", "/n"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Tidy(f.box, r.out), "\r\n" + kTranslated + "\r\n DATE\r\n");
}

TEST(TrlineConsole, MorePausesAfterEvery24LinesAndAtTheEnd) {
  Sandbox box;
  std::string source;
  for (int i = 1; i <= 50; ++i) source += "line " + std::to_string(i) + "\r\n";
  box.Write("a.txt", source);
  box.Write("trline.xlt", "");
  const std::string pause = "To continue: press \xC2\xAB\xE2\x95\x90\xE2\x95\x9D";
  RunOptions options;
  options.args = {"a.txt", "con", "/m"};
  options.terminalInput = options.terminalOutput = options.terminalError = true;
  options.answers = {{pause, "\n"}, {pause, "\n"}, {pause, "\n"}};
  RunResult r = box.Run("trline", options);
  // After a timeout the transcript is cut short, and comparing it would only hide the real cause.
  ASSERT_FALSE(r.timedOut) << r.terminal;
  std::string expected = "\r\n";
  for (int i = 1; i <= 50; ++i) {
    expected += "line " + std::to_string(i) + "\r\n";
    if (i % 24 == 0) expected += pause;
  }
  expected += pause + "\r\n DATE\r\n";
  EXPECT_EQ(Tidy(box, r.terminal), expected);
}

// Text and messages on one stream keep the order the run made them in: the lines
// before a message or a pause come before it, through a pipe and on a terminal alike.
TEST(TrlineConsole, TextAndMessagesOnOneStreamKeepTheirOrder) {
  Sandbox box;
  box.Write("trline.xlt", "");
  // Three good rows and then one of 249 characters: the text is written first and the message
  // after it, so buffers emptied in the wrong order would swap them.
  box.Write("long.txt", "one\r\ntwo\r\nthree\r\n" + std::string(249, 'x') + "\r\n");
  const std::string exceeds = "one\r\ntwo\r\nthree\r\nA ROW IN ~\\long.txt EXCEEDS 248 CHARACTERS\r\n";
  std::string many;
  for (int i = 1; i <= 30; ++i) many += "line " + std::to_string(i) + "\r\n";
  box.Write("many.txt", many);
  const std::string pause = "To continue: press ";
  std::string paged;
  for (int i = 1; i <= 30; ++i) {
    paged += "line " + std::to_string(i) + "\r\n";
    if (i == 24) paged += pause + "\xAE\xCD\xBC";
  }
  // The second pause is the one at the end of the text; 30 lines reach the mark of 24 only once.
  paged += pause + "\xAE\xCD\xBC\r\n DATE\r\n";
  for (bool terminal : {false, true}) {
    RunOptions options;
    options.args = {"long.txt", "con", "/n"};
    options.terminalOutput = terminal;
    RunResult r = box.Run("trline", options);
    EXPECT_EQ(Tidy(box, terminal ? r.terminal : r.out), "\r\n" + exceeds) << terminal;

    // The text on the console, which is where standard output is: a log of both, or the
    // terminal.
    options.args = {"long.txt", "con"};
    options.terminalOutput = options.terminalError = terminal;
    // In the run without a terminal, both streams go to one log file, which records the order in
    // which the writes arrived. The empty name switches this off for the terminal run.
    options.outputFile = terminal ? "" : box.HostPath("log.txt");
    options.errorToOutput = !terminal;
    r = box.Run("trline", options);
    EXPECT_EQ(Tidy(box, terminal ? r.terminal : box.Read("log.txt")), "\r\n" + exceeds)
        << terminal;
  }
  RunOptions more;
  more.args = {"many.txt", "con", "/n", "/m"};
  more.input = "\n\n";
  RunResult r = box.Run("trline", more);
  EXPECT_EQ(Tidy(box, r.out), "\r\n" + paged);

  // On a terminal the Enter key is shown in UTF-8, and answered as it appears.
  const std::string enterKey = "\xC2\xAB\xE2\x95\x90\xE2\x95\x9D";
  // The piped newlines are removed so that only the timed answers below can release the pauses.
  more.input.clear();
  more.terminalInput = more.terminalOutput = more.terminalError = true;
  more.answers = {{pause, "\n"}, {pause, "\n"}};
  r = box.Run("trline", more);
  ASSERT_FALSE(r.timedOut) << r.terminal;
  std::string shown = paged;
  for (size_t at = shown.find("\xAE\xCD\xBC"); at != std::string::npos;
       at = shown.find("\xAE\xCD\xBC", at)) {
    // The search goes on from the same place, which is safe for the loop because the longer UTF-8
    // sign does not contain the three bytes looked for.
    shown.replace(at, 3, enterKey);
  }
  EXPECT_EQ(Tidy(box, r.terminal), "\r\n" + shown);
}

// Rewritten in place, a text loses nothing after its end-of-file mark: a text that goes
// on after its first Ctrl-Z is refused before anything is written. A Ctrl-Z as the last
// byte is the ordinary end.
TEST(TrlineInPlace, ATextThatGoesOnAfterItsEndOfFileMarkIsNotReplaced) {
  // Text lines of `size` bytes in all.
  auto lines = [](size_t size) {
    // Rows of 100 bytes keep clear of the row limits, and the rest is filled with y. A size of
    // 65,535 gives 655 rows and 35 letters, so the Ctrl-Z added by the case is byte 65,536, the
    // last of the first block.
    std::string text;
    while (text.size() + 100 <= size) text += std::string(98, 'x') + "\r\n";
    return text + std::string(size - text.size(), 'y');
  };
  struct Case {
    std::string source;
    bool refused;
  } cases[] = {
      {"part one\t\r\n\x1a" "part two\r\n", true},
      {lines(65'535) + "\x1a" + "z", true},  // the mark ends the first block read
      {lines(65'536) + "\x1a" + "z", true},  // the mark begins the second
      {"ends\tso\r\n\x1a", false},
      {"no mark\t\r\n", false},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("a.txt", c.source);
    box.Write("trline.xlt", kTabTable);
    // The snapshot covers the whole sandbox, so a work file left behind would be noticed as well
    // as a changed source.
    const auto before = e2e::TreeSnapshot(box.path());
    RunResult r = box.Run("trline", {"a.txt", "a.txt", "/f"});
    if (c.refused) {
      EXPECT_EQ(Tidy(box, r.out),
                "\r\nSAME SOURCE AND DESTINATION ~\\a.txt\r\nFILE ~\\a.txt GOES ON AFTER ITS "
                "END-OF-FILE MARK, NOT REPLACED\r\n\a")
          << c.source.size();
      EXPECT_EQ(e2e::TreeSnapshot(box.path()), before);
    } else {
      EXPECT_NE(r.out.find(" READY"), std::string::npos) << r.out;
      // The expected text stops before the mark, which is not carried over. Without a mark find
      // gives npos, and substr then takes the whole source.
      EXPECT_EQ(box.Read("a.txt"), e2e::TabsToBlanks(c.source.substr(0, c.source.find('\x1a'))));
    }
  }
  // To another file the source stays, and what follows the mark with it.
  Sandbox box;
  box.Write("a.txt", "part one\r\n\x1a" "part two\r\n");
  box.Write("trline.xlt", kTabTable);
  RunResult r = box.Run("trline", {"a.txt", "b.txt"});
  EXPECT_EQ(box.Read("b.txt"), "part one\r\n");
}

TEST(TrlineDevices, NulIsWrittenAndReportedButNotOtherDevices) {
  TextFixture f;
  // NUL counts as an existing file, so the question comes up and needs its "y". Nothing is stored,
  // hence size 0, but the rows are counted all the same.
  RunResult r = f.Run({"a.txt", "NUL"}, "y\n");
  EXPECT_EQ(Tidy(f.box, r.out),
            "\r\nFILE NUL ALREADY EXISTS\r\nOVERWRITE (N,y)? "
            "FILE NUL READY, SIZE 0 BYTES, 2 ROWS, <stamp>\r\n DATE\r\n");
  struct stat info;
  EXPECT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(TrlineFailures, AFullDiskDiscardsTheDestinationAndKeepsTheSource) {
  Sandbox box;
  std::string source;
  // 2000 rows of 16 bytes make 32,000, well over the limit of 10,000, and the empty table leaves
  // the size as it is.
  for (int i = 0; i < 2000; ++i) source += "a line of text\r\n";
  box.Write("a.txt", source);
  box.Write("trline.xlt", "");
  RunOptions options;
  options.args = {"a.txt", "b.txt"};
  options.fileSizeLimit = 10'000;
  RunResult r = box.Run("trline", options);
  EXPECT_EQ(Tidy(box, r.out),
            "\r\nERROR IN WRITING TO ~\\b.txt\r\nTHE DISK IS FULL, FILE DISCARDED\r\n");
  EXPECT_FALSE(box.Exists("b.txt"));

  // In place, the work file is discarded and the source keeps its text.
  options.args = {"a.txt", "a.txt", "/f"};
  r = box.Run("trline", options);
  EXPECT_EQ(Tidy(box, r.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\a.txt\r\n"
            "ERROR IN WRITING TO ~\\xltwrk$$.tmp\r\nTHE DISK IS FULL, FILE DISCARDED\r\n"
            "FILE ~\\a.txt IS UNCHANGED\r\n");
  EXPECT_EQ(box.Read("a.txt"), source);
  EXPECT_FALSE(box.Exists("xltwrk$$.tmp"));
}

TEST(TrlineFailures, AFailedMessageWriteIsTheRuntimeErrorStop) {
  TextFixture f;
  RunOptions options;
  options.args = {"a.txt", "b.txt"};
  // Writes to /dev/full fail as on a full disk. Only standard output goes there, so the error text
  // can still be read from standard error.
  options.outputFile = "/dev/full";
  RunResult r = f.box.Run("trline", options);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_TRUE(r.err.starts_with("Runtime error 101 at ")) << r.err;
  EXPECT_TRUE(r.err.ends_with(".\r\n")) << r.err;
  // The program stops without leaving a destination behind.
  EXPECT_FALSE(f.box.Exists("b.txt"));
}
