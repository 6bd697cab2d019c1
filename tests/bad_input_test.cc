// Hostile input end to end: tables of binary garbage, of a million rows, of 64 KiB rows;
// every byte value in a table's name; names with blanks, bytes above 127 and beyond the
// 8.3 limits; a source over 4 GiB. Each gets its own message or its translation, and no
// run crashes, hangs or loses a byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fuzz/models.h"
#include "tests/harness.h"
#include "tests/support/restrict_false_positive.h"

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Sandbox;
using e2e::Tidy;
using e2e::WithShortPaths;

namespace {

const std::string kSource = "one\ttwo\r\nthree\r\n";

// What trpipe's console shows after its banner, contact line and the empty line.
std::string Console(const Sandbox& box, const std::string& shown) {
  size_t contact = shown.find("InterNet email address: ");
  size_t after = shown.find("\r\n\r\n", contact);
  if (contact == std::string::npos || after == std::string::npos) return shown;
  return WithShortPaths(box, shown.substr(after + 4));
}

// What a file filter makes of kSource with the translations.
std::string Translated(const models::Pairs& pairs, const std::string& program) {
  if (program == "trbyte") return models::ScanBytes(pairs, kSource);
  return models::TranslateLine(pairs, "one\ttwo") + "\r\n" +
         models::TranslateLine(pairs, "three") + "\r\n";
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string all;
  for (size_t i = 0; i < times; ++i) all += piece;
  return all;
}

}  // namespace

// Random bytes, half of them from the characters of the table syntax: whatever the
// loaders make of them is exactly what their models make of them, to the byte.
TEST(GarbageTables, GetTheMessageOrTheTranslationTheirModelsGive) {
  std::mt19937 random(1994);
  const std::string syntax = "0123456789 ,\t\r\n!$+-.x\x1a";
  const char* const programs[] = {"trline", "trbyte", "trpipe"};
  for (int trial = 0; trial < 36; ++trial) {
    std::string table;
    for (size_t n = random() % 400; table.size() < n;) {
      table += random() % 2 ? syntax[random() % syntax.size()] : static_cast<char>(random() % 256);
    }
    const std::string program = programs[trial % 3];
    Sandbox box;
    box.Write("t.xlt", table);
    box.Write("a.txt", kSource);
    const std::string name = box.DosPrefix() + "t.xlt";
    SCOPED_TRACE(program + " with the table " + testing::PrintToString(table));
    if (program == "trpipe") {
      const models::SingleTranslation expected = models::ReadSingleTranslation(table, name);
      RunResult r = box.Run("trpipe", {"t.xlt"}, kSource);
      EXPECT_EQ(r.exitCode, 0);
      if (expected.ended) {
        EXPECT_EQ(Console(box, r.err), WithShortPaths(box, expected.messages));
        EXPECT_EQ(r.out, "");
      } else {
        EXPECT_EQ(r.out, models::SubstituteStreamBySteps(expected.from, expected.to, kSource));
      }
      continue;
    }
    const bool trbyte = program == "trbyte";
    const models::LoadedTable expected = models::LoadTable(table, name, trbyte ? 256 : 512, trbyte);
    RunResult r = box.Run(program, {"a.txt", "b.txt", "t.xlt"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string messages = "\r\n" + WithShortPaths(box, expected.messages);
    if (expected.ended) {
      EXPECT_EQ(Tidy(box, r.out), messages);
      EXPECT_FALSE(box.Exists("b.txt"));
    } else {
      EXPECT_TRUE(Tidy(box, r.out).starts_with(messages + (trbyte ? "SOURCE" : "FILE"))) << r.out;
      EXPECT_EQ(box.Read("b.txt"), Translated(expected.pairs, program));
    }
  }
}

// A million rows of comments and blanks before the translation are all read; trpipe
// measures a million rows after its two, up to a long last one.
TEST(HugeTables, AMillionRowsAreReadToTheEnd) {
  // The loader is one for both file filters.
  Sandbox box;
  box.Write("a.txt", kSource);
  box.Write("t.xlt", Repeat("! a comment row\r\n\r\n", 500'000) + "9\r\n32\r\n");
  RunResult r = box.Run("trline", {"a.txt", "b.txt", "t.xlt"});
  EXPECT_NE(r.out.find(" READY"), std::string::npos) << r.out;
  EXPECT_EQ(box.Read("b.txt"), "one two\r\nthree\r\n");

  const std::string ignored = Repeat("1 2 3\r\n", 1'000'000);
  box.Write("t.xlt", "9\r\n32\r\n" + ignored);
  r = box.Run("trpipe", {"t.xlt"}, kSource);
  EXPECT_EQ(r.out, "one two\r\nthree\r\n");
  box.Write("t.xlt", "9\r\n32\r\n" + ignored + std::string(251, '1'));
  r = box.Run("trpipe", {"t.xlt"}, kSource);
  EXPECT_EQ(Console(box, r.err),
            std::string(251, '1') + "\r\nA ROW IN ~\\t.xltEXCEEDS 250 CHARACTERS\r\n\a");
  EXPECT_EQ(r.out, "");
}

// Of a 64 KiB row the loader takes the first 255 characters and skips the rest; trpipe
// refuses it, showing those 255.
TEST(HugeTables, OfA64KibRowTheFirst255CharactersCount) {
  const std::string blanks(65'535, ' ');
  struct Case {
    std::string table, messages;
    bool translated;
  } cases[] = {
      {"9" + blanks + "\r\n32\r\n", "", true},
      {"! " + blanks + "\r\n9\r\n32\r\n", "", true},
      {Repeat("65 ", 21'845) + "\r\n1\r\n", "OVER 25 ITEMS ON A ROW IN ~\\t.xlt\r\n", false},
      {std::string(65'536, '1') + "\r\n1\r\n",
       "ERROR IN VALUE IN FILE ~\\t.xlt\r\n" + std::string(255, '1') + "\r\n" +
           std::string(10, ' ') + "^\r\n",
       false},
  };
  for (const Case& c : cases) {
    for (const char* program : {"trline", "trbyte"}) {
      Sandbox box;
      box.Write("a.txt", kSource);
      box.Write("t.xlt", c.table);
      RunResult r = box.Run(program, {"a.txt", "b.txt", "t.xlt"});
      EXPECT_TRUE(Tidy(box, r.out).starts_with("\r\n" + c.messages)) << program << r.out;
      EXPECT_EQ(box.Read("b.txt"), c.translated ? "one two\r\nthree\r\n" : "") << program;
    }
  }
  Sandbox box;
  box.Write("t.xlt", "9" + blanks + "\r\n32\r\n");
  RunResult r = box.Run("trpipe", {"t.xlt"}, kSource);
  XLT_BEGIN_RESTRICT_FALSE_POSITIVE
  EXPECT_EQ(Console(box, r.err), "9" + std::string(254, ' ') +
                                     "\r\nA ROW IN ~\\t.xltEXCEEDS 250 CHARACTERS\r\n\a");
  XLT_END_RESTRICT_FALSE_POSITIVE
}

// Each byte from 1 to 255 in the name of a table: the file filters refuse the bytes that
// no DOS name holds, each with its own message, and find the table under every other (a
// directory part holds them some fifty at a time); trpipe, which checks no name, finds
// it under any byte.
TEST(TableNames, EveryByteValueIsRefusedByItsCharacterOrFound) {
  const std::string refused = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d") +
                              "\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d" +
                              "\x1e\x1f \"*+,/;<=>?[]^|\x7f\xff";
  const std::string table = "9\r\n32\r\n";
  const std::string shown = "\r\n\r\n<HT>\r\n<SP>\r\n\r\n";
  std::vector<std::pair<std::string, std::string>> runs;  // name, messages after the banner
  for (char c : refused) {
    const std::string name = std::string("t") + c + ".xlt";
    XLT_BEGIN_RESTRICT_FALSE_POSITIVE
    runs.emplace_back(name, "\r\nCHARACTER " + std::string(1, c) + " NOT ALLOWED IN FILENAME " +
                                name + "\r\n");
    XLT_END_RESTRICT_FALSE_POSITIVE
  }
  runs.emplace_back("t\\.xlt", "\r\nPATH ~\\t\\ NOT FOUND\r\n");
  runs.emplace_back("t:.xlt", "\r\nPATH t:\\ NOT FOUND\r\n");  // the drive T:, which does not exist
  std::string allowed;
  for (int b = 1; b <= 255; ++b) {
    const char c = static_cast<char>(b);
    if (refused.find(c) == std::string::npos && c != '\\' && c != ':') allowed += c;
  }
  for (size_t at = 0; at < allowed.size(); at += 50) {
    XLT_BEGIN_RESTRICT_FALSE_POSITIVE
    runs.emplace_back("d" + allowed.substr(at, 50) + "\\t.xlt", shown);
    XLT_END_RESTRICT_FALSE_POSITIVE
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto& [name, expected] = runs[i];
    Sandbox box;
    std::string hostName = name;
    std::replace(hostName.begin(), hostName.end(), '\\', '/');
    if (expected == shown) box.Write(hostName, table);
    const char* program = i % 2 ? "trline" : "trbyte";
    RunResult r = box.Run(program, {"a.txt", "b.txt", name, "/s"});
    EXPECT_EQ(Tidy(box, r.out), expected) << program << " " << testing::PrintToString(name);
  }
  // trpipe: every byte but the separators, some fifty to a name.
  std::string bytes;
  for (int b = 1; b <= 255; ++b) {
    if (b != '/' && b != '\\' && b != ':') bytes += static_cast<char>(b);
  }
  for (size_t at = 0; at < bytes.size(); at += 50) {
    XLT_BEGIN_RESTRICT_FALSE_POSITIVE
    const std::string name = "p" + bytes.substr(at, 50) + ".xlt";
    XLT_END_RESTRICT_FALSE_POSITIVE
    Sandbox box;
    box.Write(name, table);
    RunResult r = box.Run("trpipe", {name, "/s"}, "");
    EXPECT_EQ(r.out, "9 \r\n32 \r\n") << testing::PrintToString(name) << r.err;
  }
}

// Blanks, bytes above 127 and the 8.3 limits in the names of the source, the destination
// and the table; a current directory whose path holds blanks and such bytes.
TEST(FileNames, BlanksBytesAbove127AndTheEightThreeLimits) {
  struct Case {
    std::vector<std::string> args;
    std::string messages;  // empty: the translation is written to the destination
    std::string destination = "";
  } cases[] = {
      {{"my file.txt", "b.txt"}, "CHARACTER   NOT ALLOWED IN FILENAME my file.txt\r\n\a"},
      {{"a.txt", "my file.txt"}, "CHARACTER   NOT ALLOWED IN FILENAME my file.txt\r\n"},
      {{"a.txt", "b.txt", "my t.xlt"}, "CHARACTER   NOT ALLOWED IN FILENAME my t.xlt\r\n"},
      {{"a.txt", "caf\xe9.txt"}, "", "caf\xe9.txt"},
      {{"a.txt", "\xe0\\\xb5t\xe9.txt"}, "", "\xe0/\xb5t\xe9.txt"},
      {{"a.txt", "\xff.txt"}, "CHARACTER \xff NOT ALLOWED IN FILENAME \xff.txt\r\n"},
      {{"a.txt", "abcdefgh.txt"}, "", "abcdefgh.txt"},
      {{"a.txt", "a."}, "", "a."},
      {{"a.txt", ".abc"}, "", ".abc"},
      {{"a.txt", "abcdefghi.txt"}, "FILENAME abcdefghi.txt TOO LONG\r\n"},
      {{"a.txt", "abcdefghi"}, "FILENAME abcdefghi TOO LONG\r\n"},
      {{"a.txt", "abcdefgh.text"}, "EXTENSION MUST NOT EXCEED THREE CHARACTERS\r\n"},
      {{"abcdefghi.txt", "b.txt"}, "FILENAME abcdefghi.txt TOO LONG\r\n\a"},
      {{"a.txt", "b.txt", "t.xlta"}, "EXTENSION MUST NOT EXCEED THREE CHARACTERS\r\n"},
  };
  for (const char* program : {"trline", "trbyte"}) {
    for (const Case& c : cases) {
      Sandbox box;
      box.Write("a.txt", kSource);
      box.Write(std::string(program) + ".xlt", "9\r\n32\r\n");
      box.MakeDirectory("\xe0");
      RunResult r = box.Run(program, c.args);
      SCOPED_TRACE(std::string(program) + " " + testing::PrintToString(c.args));
      EXPECT_EQ(r.exitCode, 0);
      if (c.messages.empty()) {
        EXPECT_NE(r.out.find(" READY"), std::string::npos) << r.out;
        EXPECT_EQ(box.Read(c.destination), "one two\r\nthree\r\n");
      } else {
        EXPECT_EQ(Tidy(box, r.out), "\r\n" + c.messages);
        EXPECT_FALSE(box.Exists("b.txt"));
      }
      EXPECT_EQ(box.Read("a.txt"), kSource);
    }

    // In place, in a directory whose path holds a blank and bytes above 127.
    const std::string directory = "my dir \xe9\xfe";
    Sandbox box;
    box.Write(directory + "/a.txt", kSource);
    box.Write(directory + "/" + program + ".xlt", "9\r\n32\r\n");
    RunOptions options;
    options.args = {"a.txt", "a.txt", "/f"};
    options.directory = directory;
    RunResult r = box.Run(program, options);
    EXPECT_NE(WithShortPaths(box, r.out).find("FILE ~\\" + directory + "\\a.txt READY"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(box.Read(directory + "/a.txt"), "one two\r\nthree\r\n");
    EXPECT_FALSE(box.Exists(directory + "/xltwrk$$.tmp"));
  }
}

// A sparse source of 4 GiB and 100 bytes through trbyte to nul: nothing is stored, and
// the report shows the size in 64 bits. Reading it in 4096-byte blocks takes some 3 s in
// the release build; under AddressSanitizer it takes over half a minute, so the sanitize
// build leaves it to the release build (and does not build it, so that its run reports no
// skipped test).
#ifndef XLT_SANITIZE
TEST(HugeSource, OverFourGibibytesIsReportedWithItsSixtyFourBitSize) {
  // On a memory file system when there is one, where reading holes allocates nothing.
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous ? previous : "";
  struct stat info;
  if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0) {
    setenv("TMPDIR", "/dev/shm", 1);
  }
  Sandbox box;
  if (previous) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  constexpr off_t kSize = (off_t{1} << 32) + 100;
  box.Write("trbyte.xlt", "");
  {
    int fd = open(box.HostPath("big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    close(fd);
  }
  RunOptions options;
  options.args = {"big.bin", "nul", "/f"};
  options.timeoutSeconds = 120;
  RunResult r = box.Run("trbyte", options);
  EXPECT_EQ(Tidy(box, r.out),
            "\r\nSOURCE ~\\big.bin, SIZE 4294967396 BYTES, <stamp>\r\n"
            "FILE nul READY, SIZE 0 BYTES, <stamp>\r\n\r\n DATE\r\n");
  ASSERT_EQ(stat(box.HostPath("big.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, kSize);
  EXPECT_LT(info.st_blocks, 8);  // still sparse
}
#endif  // XLT_SANITIZE
