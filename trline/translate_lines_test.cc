#include "trline/translate_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <string>

#include "platform/run.h"
#include "tests/support/captured_messages.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

using testing_support::CapturedMessages;
using testing_support::TempDir;
using testing_support::FaultyDisk;

namespace {

struct Outcome {
  std::string messages;
  bool ended = false;
  bool destinationLeft = false;
};

// Translates a.txt into b.txt (a file) with an empty table on the given disk.
Outcome Translate(FaultyDisk& disk) {
  TempDir dir;
  CapturedMessages captured;
  std::string source;
  for (int i = 0; i < 1000; ++i) source += "a line of text\r\n";
  dir.Write("a.txt", source);
  auto table = std::make_unique<table::TranslationTable>();
  Outcome outcome;
  {
    platform::ScopedHost installed(disk);
    try {
      const filter::NamedFile sourceFile = filter::NamedFile::Bind("a.txt");
      filter::NamedFile destination = filter::NamedFile::Bind("b.txt");
      filter::TranslationRun translation = filter::OpenTranslationRunOrEnd(
          captured.messages(), *table, {}, sourceFile, destination, nullptr, true);
      trline::TranslateLines(translation);
    } catch (const platform::RunEnded& end) {
      EXPECT_EQ(end.exitCode, 0);
      outcome.ended = true;
    }
  }
  outcome.messages = captured.Text();
  outcome.destinationLeft = dir.Exists("b.txt");
  return outcome;
}

}  // namespace

TEST(TranslateLines, EachWriteAndCloseFailureHasItsMessageAndOutcome) {
  struct Case {
    const char* what;
    void (*fault)(FaultyDisk*);
    std::string messages;
    bool destinationLeft;
  } cases[] = {
      {"full disk", [](FaultyDisk* d) { d->Room(5000); },
       "ERROR IN WRITING TO b.txt\r\nTHE DISK IS FULL, FILE DISCARDED\r\n", false},
      {"refused write", [](FaultyDisk* d) { d->Fail(FaultyDisk::Call::kWrite, EACCES); },
       "WRITING TO b.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 5\r\n", true},
      {"failed close", [](FaultyDisk* d) { d->Fail(FaultyDisk::Call::kClose, EIO); },
       "FAILED TO CLOSE b.txt PROPERLY\r\nDISK FULL(?), FILE MAY BE TRUNCATED\r\n", true},
  };
  for (const Case& c : cases) {
    FaultyDisk disk("b.txt");
    c.fault(&disk);
    Outcome outcome = Translate(disk);
    EXPECT_TRUE(outcome.ended) << c.what;
    EXPECT_EQ(outcome.messages, c.messages) << c.what;
    EXPECT_EQ(outcome.destinationLeft, c.destinationLeft) << c.what;
  }
}

namespace {

// Translates a.txt into b.txt with the given table on the real disk; *rows is the count
// of rows of a run that ends.
Outcome TranslateText(const std::string& source, const table::TranslationTable& table, std::string* result,
                      int64_t* rows) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("a.txt", source);
  Outcome outcome;
  try {
    const filter::NamedFile sourceFile = filter::NamedFile::Bind("a.txt");
    filter::NamedFile destination = filter::NamedFile::Bind("b.txt");
    filter::TranslationRun translation = filter::OpenTranslationRunOrEnd(
        captured.messages(), table, {}, sourceFile, destination, nullptr, true);
    *rows = trline::TranslateLines(translation);
  } catch (const platform::RunEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
    outcome.ended = true;
  }
  outcome.messages = captured.Text();
  outcome.destinationLeft = dir.Exists("b.txt");
  if (outcome.destinationLeft) *result = dir.Read("b.txt");
  return outcome;
}

}  // namespace

// A table that is one byte map takes the whole lines in the buffer at once; with one more
// translation, which never occurs, every line goes alone. Both must give the same bytes
// and the same stops, for texts whose lines cross the 4096-byte blocks, lines of 248 and
// 249 characters, lone CRs and LFs, a last line without its end, and Ctrl-Z.
TEST(TranslateLines, WholeLinesAtOnceGiveWhatLineByLineGives) {
  std::mt19937 random(4096);
  int stops = 0;
  for (int trial = 0; trial < 120; ++trial) {
    auto byMap = std::make_unique<table::TranslationTable>();
    for (int c = 128; c < 256; ++c) {
      if (random() % 3 == 0) continue;
      const int i = byMap->count++;
      byMap->from[i].Append(static_cast<char>(c));
      if (random() % 4 != 0) byMap->to[i].Append(static_cast<char>(32 + random() % 224));
    }
    auto lineByLine = std::make_unique<table::TranslationTable>(*byMap);
    const int extra = lineByLine->count++;
    lineByLine->from[extra].Append("\x01\x02");  // no text below holds the byte 1
    lineByLine->to[extra].Append("x");

    std::string text;
    const size_t size = 4096 * (1 + random() % 4) + random() % 4096;
    while (text.size() < size) {
      const unsigned pick = random() % 100;
      const bool longLines = trial % 2 == 0;  // one of 249 or more stops the run
      const size_t length = pick < 2 ? 244 + random() % (longLines ? 6 : 5) : pick < 10 ? random() % 4 : random() % 120;
      for (size_t k = 0; k < length; ++k) {
        text += static_cast<char>(random() % 16 == 0 ? 128 + random() % 128 : 'a' + random() % 26);
      }
      const unsigned end = random() % 200;
      text += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 && trial % 4 == 0 ? "\x1a" : "\r\n";
    }
    if (trial % 3 == 0) text.resize(text.size() - 1 - random() % 3);
    std::string expected, got;
    int64_t expectedRows = -1, rows = -1;
    const Outcome reference = TranslateText(text, *lineByLine, &expected, &expectedRows);
    const Outcome outcome = TranslateText(text, *byMap, &got, &rows);
    ASSERT_EQ(rows, expectedRows) << "trial " << trial;
    ASSERT_EQ(outcome.messages, reference.messages) << "trial " << trial;
    ASSERT_EQ(outcome.ended, reference.ended) << "trial " << trial;
    ASSERT_EQ(outcome.destinationLeft, reference.destinationLeft) << "trial " << trial;
    ASSERT_EQ(got.size(), expected.size()) << "trial " << trial;
    const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
    ASSERT_TRUE(differ.first == got.end()) << "trial " << trial << ", first difference at " << differ.first - got.begin();
    stops += reference.ended;
  }
  EXPECT_GT(stops, 10);
  EXPECT_LT(stops, 110);
}
