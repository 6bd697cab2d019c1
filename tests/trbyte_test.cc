// trbyte end to end: the command line, the refusal of the console, the byte engine on
// block boundaries, the in-place run and its report, and a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <random>
#include <string>

#include "tests/harness.h"
#include "tests/support/utc_time.h"

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::Tidy;

namespace {

// Raw output opens with this text. What Tidy returns is compared without it, so only checks on
// r.out itself, or on WithShortPaths, have to allow for it.
const std::string kBanner =
    "Byte translator (MIT licence). XLT Tools, (Ver. 1.5) 7-Feb-94\r\n"
    "The XLT translation tools: text and binary file filters\r\n";
const std::string kUsage =
    "Usage: TRBYTE SourceFile DestinationFile [translation table]\r\n"
    "              [/f(orce overwrite)] [/k(eep date)] [/m(ore)] [/p(ause)]\r\n"
    "              [/s(how translation table)]\r\n";
const std::string kShortUsage = "\r\n" + kUsage + "\r\n   or: TRBYTE ? for instructions\r\n";
// Every CR becomes CR LF.
const std::string kCrTable = "13\r\n13 10\r\n";

std::string Report(const std::string& source, size_t sourceSize, const std::string& result,
                   size_t resultSize) {
  return "SOURCE ~\\" + source + ", SIZE " + std::to_string(sourceSize) + " BYTES, <stamp>\r\n" +
         "FILE ~\\" + result + " READY, SIZE " + std::to_string(resultSize) +
         " BYTES, <stamp>\r\n\r\n DATE\r\n";
}

// The byte engine's rule as a plain scan of the table for every byte: the last entry
// whose from-string begins with the byte gives its output.
std::string Model(const std::vector<std::pair<std::string, std::string>>& table,
                  const std::string& source) {
  std::string out;
  for (char b : source) {
    // A byte that no entry claims passes through unchanged.
    std::string piece(1, b);
    for (const auto& [from, to] : table) {
      // There is no break, so a later entry overrides an earlier one: with 97 98 to 49 and 97 120
      // to 50, the byte 97 gives "2". The empty check is needed because from[0] of an empty string
      // is NUL, which would make such an entry match the byte 0.
      if (!from.empty() && from[0] == b) piece = to;
    }
    out += piece;
  }
  return out;
}

// Writes a string as one table row of decimal codes, so CR LF becomes "13 10 ". The loop variable
// is unsigned because a signed char would turn byte 255 into -1, the row that stands for an empty
// to-string.
std::string Row(const std::string& codes) {
  std::string row;
  for (unsigned char c : codes) row += std::to_string(c) + " ";
  return row.empty() ? ",\r\n" : row + "\r\n";
}

}  // namespace

TEST(TrbyteCommandLine, UsageHelpAndInvalidSwitches) {
  Sandbox box;
  box.Write("a.bin", "abc");
  // An empty table translates nothing, which is why the last run below reports 3 bytes on both
  // sides.
  box.Write("trbyte.xlt", "");
  struct Case {
    std::vector<std::string> args;
    std::string afterBanner;
  } cases[] = {
      {{}, kShortUsage},
      {{"a.bin"}, kShortUsage},
      {{"a.bin", "b.bin", "/x"}, "\r\nInvalid parameter /x\r\n\r\n" + kUsage},
      {{"a.bin", "b.bin", "/force"}, "\r\nInvalid parameter /force\r\n\r\n" + kUsage},
  };
  for (const Case& c : cases) {
    RunResult r = box.Run("trbyte", c.args);
    EXPECT_EQ(r.out, kBanner + c.afterBanner) << testing::PrintToString(c.args);
  }
  RunResult help = box.Run("trbyte", {"?"});
  EXPECT_TRUE(help.out.starts_with(kBanner + "InterNet email address: xlt@example.org\r\n\r\n" +
                                   kUsage + "\r\nTRBYTE is a configurable"));
  EXPECT_NE(help.out.find("E.g. translation\r\n  13\r\n  10\r\nmeans converting the carriage "
                          "return of the source binary-file into line\r\nfeeds. The maximum "
                          "number of different translations is 256.\r\n"),
            std::string::npos);
  EXPECT_TRUE(help.out.ends_with("only the table is shown."));

  // /F, /N and /M are accepted; a fourth name is ignored.
  RunResult r = box.Run("trbyte", {"/N", "a.bin", "/m", "b.bin", "trbyte.xlt", "x.bin", "/F"});
  EXPECT_EQ(Tidy(box, r.out), "\r\n" + Report("a.bin", 3, "b.bin", 3));
}

TEST(TrbyteCommandLine, TheConsoleIsRefusedOnEitherSide) {
  Sandbox box;
  box.Write("a.bin", "abc");
  box.Write("trbyte.xlt", "65\r\n66\r\n");
  RunResult r = box.Run("trbyte", {"con", "b.bin"});
  EXPECT_EQ(Tidy(box, r.out), "\r\ncon IS UNACCEPTABLE, THE INPUT MUST BE TAKEN FROM A DISKFILE\r\n");
  // The destination is refused only after the table is loaded and the source examined.
  r = box.Run("trbyte", {"a.bin", "CON"});
  EXPECT_EQ(Tidy(box, r.out), "\r\nCON IS UNACCEPTABLE, THE OUTPUT MUST BE DIRECTED TO A DISKFILE\r\n");
  r = box.Run("trbyte", {"missing.bin", "CON"});
  EXPECT_EQ(Tidy(box, r.out), "\r\nFILE ~\\missing.bin NOT FOUND\r\n\a");
  // The broken value is reported although the destination is CON, which proves that the table is
  // read first. The caret stands under the x, the first character that is no digit.
  box.Write("trbyte.xlt", "6x\r\n");
  r = box.Run("trbyte", {"a.bin", "CON"});
  EXPECT_EQ(Tidy(box, r.out), "\r\nERROR IN VALUE IN FILE ~\\trbyte.xlt\r\n6x\r\n ^\r\n");
}

TEST(TrbyteTranslation, BlockBoundariesAndEveryByteValue) {
  // One byte below, at and above a block of 4096, then three full blocks with a rest of 5 bytes,
  // and the empty file.
  for (size_t size : {size_t{0}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{3 * 4096 + 5}}) {
    Sandbox box;
    std::string source;
    // 7 has no common factor with 256, so any 256 bytes in a row hold each value once. A source of
    // 4096 bytes thus has 16 CRs and grows to 4112, more than a block of its own size could hold.
    for (size_t i = 0; i < size; ++i) source += static_cast<char>(i * 7 % 256);
    box.Write("a.bin", source);
    box.Write("trbyte.xlt", kCrTable);
    RunResult r = box.Run("trbyte", {"a.bin", "b.bin"});
    std::string expected = Model({{"\r", "\r\n"}}, source);
    EXPECT_EQ(box.Read("b.bin"), expected) << size;
    EXPECT_EQ(Tidy(box, r.out), "\r\n" + Report("a.bin", size, "b.bin", expected.size())) << size;
  }
}

TEST(TrbyteTranslation, TableRulesOfTheByteEngine) {
  struct Case {
    // Table rows come in pairs, from and then to, as decimal codes. Sources with a NUL are given
    // an explicit length, since a plain literal would end there. Swapping 0 and 255 shows that an
    // output byte is not translated again.
    std::string table, source, destination;
    std::string warning = "";
  } cases[] = {
      {"", std::string("\0\r\n\x1a\xff", 5), std::string("\0\r\n\x1a\xff", 5)},
      {"0\r\n255\r\n255\r\n0\r\n", std::string("\0\xff", 2), std::string("\xff\0", 2)},
      {"26\r\n65\r\n", "a\x1a" "b", "aAb"},  // Ctrl-Z is an ordinary byte
      {"97\r\n-1\r\n", "banana", "bnn"},
      // Several from-strings begin with 97: the later entry wins, the rest play no part.
      {"97 98\r\n49\r\n97 120\r\n50\r\n", "abx", "2bx",
       "WARNING: Strings cannot be filtered with TRBYTE, only characters, even\r\n"
       "though characters can be converted into strings. Thus only the first\r\n"
       "character(s) of your from-string(s) will be used in filtering.\r\n\r\n"},
      {",\r\n65\r\n", std::string("a\0", 2), std::string("a\0", 2)},  // an empty from-string
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.Write("a.bin", c.source);
    box.Write("t.xlt", c.table);
    RunResult r = box.Run("trbyte", {"a.bin", "b.bin", "t.xlt"});
    EXPECT_EQ(box.Read("b.bin"), c.destination) << c.table;
    // With no warning expected, SOURCE must follow the first CR LF directly, so an unwanted
    // warning fails here too.
    EXPECT_TRUE(Tidy(box, r.out).starts_with("\r\n" + c.warning + "SOURCE")) << r.out;
  }
}

TEST(TrbyteTranslation, MatchesThePlainScanOnRandomTables) {
  // The fixed seed makes a failing trial repeatable with the same standard library; the
  // distributions may draw other numbers in another one.
  std::mt19937 random(77);
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<std::pair<std::string, std::string>> table;
    std::string file;
    int count = std::uniform_int_distribution<>(1, 30)(random);
    for (int i = 0; i < count; ++i) {
      std::string from, to;
      int fromLength = std::uniform_int_distribution<>(1, 2)(random);
      // Only 16 first codes for up to 30 entries make clashes likely, which exercises the rule
      // that the last entry wins.
      for (int k = 0; k < fromLength; ++k) from += static_cast<char>(random() % 16);
      int toLength = std::uniform_int_distribution<>(0, 5)(random);
      for (int k = 0; k < toLength; ++k) to += static_cast<char>(random() % 256);
      table.emplace_back(from, to);
      // File and model must receive the entries in the same order, because order decides between
      // clashing ones. An empty to-string is written as -1.
      file += Row(from) + (to.empty() ? "-1\r\n" : Row(to));
    }
    std::string source;
    // Codes 16 to 19 never begin a from-string and so test the unchanged path, while 20,000 bytes
    // span several blocks of 4096.
    for (int k = 0; k < 20'000; ++k) source += static_cast<char>(random() % 20);
    Sandbox box;
    box.Write("a.bin", source);
    box.Write("t.xlt", file);
    box.Run("trbyte", {"a.bin", "b.bin", "t.xlt"});
    ASSERT_EQ(box.Read("b.bin"), Model(table, source)) << "trial " << trial;
  }
}

TEST(TrbyteInPlace, ReportsTheOldSourceAndTheNewFile) {
  Sandbox box;
  box.Write("a.bin", "x\ry\r");
  box.Write("trbyte.xlt", kCrTable);
  // The second is even on purpose: DOS file stamps count in steps of two seconds, so an odd one
  // would not come back as set.
  const time_t february7 = testing_support::UtcTime(1994, 2, 7, 9, 5, 8);
  box.SetModificationTime("a.bin", february7);
  RunResult r = box.Run("trbyte", {"a.bin", "a.bin", "/f"});
  // Tidy would hide the stamps this test is about, so only the paths are shortened and the banner
  // is cut off by its length.
  std::string shown = e2e::WithShortPaths(box, r.out).substr(kBanner.size());
  // Size 4 and the 1994 stamp belong to the old file, so the program must note them before the
  // copy back replaces it. Two CRs grow into CR LF, hence 6 bytes.
  EXPECT_TRUE(shown.starts_with("\r\nSAME SOURCE AND DESTINATION ~\\a.bin\r\n"
                                "SOURCE ~\\a.bin, SIZE 4 BYTES, 7-Feb-94 09:05:08\r\n"
                                "FILE ~\\a.bin READY, SIZE 6 BYTES, "))
      << shown;
  EXPECT_EQ(shown.find("FILE ~\\a.bin READY, SIZE 6 BYTES, 7-Feb-94"), std::string::npos)
      << "the new file has the time of the run";
  EXPECT_EQ(box.Read("a.bin"), "x\r\ny\r\n");
  EXPECT_FALSE(box.Exists("xltwrk$$.tmp"));

  // With /k the new file keeps the old stamp.
  box.Write("b.bin", "\r");
  // The stamp has to be set after Write, which would otherwise leave the current time on the file.
  box.SetModificationTime("b.bin", february7);
  r = box.Run("trbyte", {"b.bin", "b.bin", "/f", "/k"});
  EXPECT_NE(r.out.find("READY, SIZE 2 BYTES, 7-Feb-94 09:05:08\r\n"), std::string::npos) << r.out;
}

TEST(TrbyteInPlace, AReadOnlySourceKeepsItsBytesAndTheWorkFileTheTranslation) {
  Sandbox box;
  box.Write("a.bin", "x\ry", 0444);
  box.Write("trbyte.xlt", kCrTable);
  // Without /f the in-place run asks first, and the "y" on standard input lets it go on to the
  // rewriting that fails.
  RunResult r = box.Run("trbyte", {"a.bin", "a.bin"}, "y\n");
  EXPECT_EQ(Tidy(box, r.out),
            "\r\nSAME SOURCE AND DESTINATION ~\\a.bin\r\nIS THIS ACCEPTABLE TO YOU (N,y)? "
            "FILE ~\\a.bin CANNOT BE REWRITTEN\r\nFILE ~\\a.bin IS UNCHANGED\r\n"
            "THE TRANSLATION IS KEPT IN ~\\xltwrk$$.tmp\r\n\a");
  EXPECT_EQ(box.Read("a.bin"), "x\ry");
  EXPECT_EQ(box.Read("xltwrk$$.tmp"), "x\r\ny");
}

TEST(TrbyteDevices, NulIsWrittenAndReportedPrnIsNotReported) {
  Sandbox box;
  box.Write("a.bin", "abc");
  box.Write("trbyte.xlt", "");
  RunResult r = box.Run("trbyte", {"a.bin", "nul", "/f"});
  EXPECT_EQ(Tidy(box, r.out), "\r\nSOURCE ~\\a.bin, SIZE 3 BYTES, <stamp>\r\n"
                              "FILE nul READY, SIZE 0 BYTES, <stamp>\r\n\r\n DATE\r\n");
  // nul as source and destination: the copy back cannot delete the device.
  r = box.Run("trbyte", {"nul", "nul", "/f"});
  EXPECT_EQ(Tidy(box, r.out), "\r\nSAME SOURCE AND DESTINATION nul\r\nFILE nul CANNOT BE REWRITTEN\r\n"
                              "FILE nul IS UNCHANGED\r\nTHE TRANSLATION IS KEPT IN ~\\xltwrk$$.tmp\r\n\a");
  // /dev/null must still be a character device; a run that had deleted it or put a plain file in
  // its place would fail here.
  struct stat info;
  EXPECT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(TrbyteFailures, AFullDiskStopsTheRunAndTheSourceStaysIntact) {
  Sandbox box;
  std::string source(50'000, '\r');
  box.Write("a.bin", source);
  box.Write("trbyte.xlt", kCrTable);
  RunOptions options;
  options.args = {"a.bin", "a.bin", "/f"};
  // 50,000 CRs double to 100,000 bytes, so the limit is hit while the translation is being
  // written. The source is larger than the limit as well, but it is written before the limited run
  // starts.
  options.fileSizeLimit = 30'000;
  RunResult r = box.Run("trbyte", options);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_TRUE(r.err.starts_with("Runtime error 101 at ")) << r.err;
  EXPECT_EQ(box.Read("a.bin"), source);
}
