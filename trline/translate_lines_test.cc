#include "trline/translate_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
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
      const filter::FilterSwitches switches;
      filter::Translation translation =
          filter::OpenTranslation(captured.messages(), *table, switches, "a.txt", "b.txt", true);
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
      {"full disk", [](FaultyDisk* d) { d->room = 5000; },
       "ERROR IN WRITING TO b.txt\r\nTHE DISK IS FULL, FILE DISCARDED\r\n", false},
      {"refused write", [](FaultyDisk* d) { d->writeError = EACCES; },
       "WRITING TO b.txt DENIED\r\nSYSTEM RUN-TIME ERROR NUMBER 5\r\n", true},
      {"failed close", [](FaultyDisk* d) { d->failCloses = true; },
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
