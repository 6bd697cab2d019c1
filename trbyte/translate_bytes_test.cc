/*
 * Runs the byte translation on files in a temporary directory and compares the result with a model
 * that scans the whole table for every byte. A small fixed table checks which entry decides a
 * byte's output, and a disk made to fail shows how the run ends when a close or a write goes
 * wrong.
 */
#include "trbyte/translate_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "fuzz/models.h"
#include "platform/run.h"
#include "tests/support/captured_messages.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

using testing_support::CapturedMessages;
using testing_support::TempDir;

namespace {

// The byte engine's rule as the plain scan of the whole table for every byte.
std::string Model(const table::TranslationTable& t, const std::string& source) {
  models::Pairs pairs;
  for (int i = 0; i < t.count; ++i) pairs.emplace_back(t.from[i].str(), t.to[i].str());
  return models::ScanBytes(pairs, source);
}

// Translates src.bin into dst.bin.
void TranslateFiles(const common::Messages& messages, const table::TranslationTable& t) {
  const filter::NamedFile source = filter::NamedFile::Bind("src.bin");
  filter::NamedFile destination = filter::NamedFile::Bind("dst.bin");
  filter::TranslationRun translation =
      filter::OpenTranslationRunOrEnd(messages, t, {}, source, destination, nullptr, true);
  trbyte::TranslateBytes(translation);
}

std::string Translate(const table::TranslationTable& t, const std::string& source) {
  TempDir dir;
  CapturedMessages captured;
  dir.Write("src.bin", source);
  TranslateFiles(captured.messages(), t);
  // A run that succeeds must also stay silent.
  EXPECT_EQ(captured.Text(), "");
  return dir.Read("dst.bin");
}

}  // namespace

TEST(TranslateBytes, MatchesTheLinearScanOnRandomTablesAndSizes) {
  std::mt19937 random(4096);
  // The sizes lie around the 4096-byte block and past several of them. There are seven, and the
  // kinds of table repeat every 12 trials, so within 84 trials each size meets each kind.
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 3 * 4096 + 5, 50'000};
  for (int trial = 0; trial < 120; ++trial) {
    auto t = std::make_unique<table::TranslationTable>();
    // Tables of a few entries change a few byte values, which are compared for at once.
    t->count = std::uniform_int_distribution<>(0, trial % 4 == 0 ? 5 : 40)(random);
    // One-to-one tables have exactly one byte on both sides; the others also draw empty
    // from-strings, which must match nothing, and empty to-strings, which delete.
    bool oneToOne = trial % 2 == 0;
    // Some tables touch only bytes from 128 up, on text that is mostly ASCII.
    bool highOnly = trial % 3 == 1;
    // From-strings draw on 8 values and the source on 12, so entries often share a first byte and
    // compete, while four of the source's values begin no entry and must pass unchanged.
    auto codeOf = [&](int spread) {
      return static_cast<char>(highOnly ? 128 + random() % spread : random() % spread);
    };
    for (int i = 0; i < t->count; ++i) {
      int fromLength = oneToOne ? 1 : std::uniform_int_distribution<>(0, 3)(random);
      int toLength = oneToOne ? 1 : std::uniform_int_distribution<>(0, 25)(random);
      for (int k = 0; k < fromLength; ++k) t->from[i].Append(codeOf(8));
      for (int k = 0; k < toLength; ++k) t->to[i].Append(static_cast<char>(random() % 256));
    }
    std::string source;
    size_t size = sizes[trial % std::size(sizes)];
    for (size_t k = 0; k < size; ++k) {
      source += highOnly && random() % 4 != 0 ? static_cast<char>('a' + random() % 26) : codeOf(12);
    }
    ASSERT_EQ(Translate(*t, source), Model(*t, source)) << "trial " << trial;
  }
}

TEST(BuildByteOutputs, TheLastEntryWinsAndAnEmptyFromStringMatchesNothing) {
  auto t = std::make_unique<table::TranslationTable>();
  t->count = 3;
  t->from[0] = "ab";
  t->to[0] = "1";
  t->from[1] = "ax";
  t->to[1] = "22";
  t->from[2] = "";
  t->to[2] = "zero";
  trbyte::ByteOutputs outputs = trbyte::BuildByteOutputs(*t);
  // Both "ab" and "ax" begin with 'a', so the later one decides; 'b' stays itself because only the
  // first byte of a from-string counts.
  EXPECT_EQ(outputs.output['a'].view(), "22");
  EXPECT_EQ(outputs.output['b'].view(), "b");
  // Byte 0 would show "zero" here if the empty from-string were taken as a zero byte.
  EXPECT_EQ(outputs.output[0].view(), std::string_view("\0", 1));
  EXPECT_FALSE(outputs.oneToOne);
}

TEST(TranslateBytes, AFailedCloseIsReportedAndAShortBlockIsTheRuntimeError) {
  auto t = std::make_unique<table::TranslationTable>();
  struct Case {
    const char* what;
    void (*fault)(testing_support::FaultyDisk*);
    int exitCode;
    std::string messages;
  } cases[] = {
      {"failed close", [](testing_support::FaultyDisk* d) { d->Fail(testing_support::FaultyDisk::Call::kClose, EIO); }, 0,
       "FAILED TO CLOSE dst.bin PROPERLY\r\nDISK FULL(?), FILE MAY BE TRUNCATED\r\n"},
      {"full disk", [](testing_support::FaultyDisk* d) { d->Room(6000); }, 101, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CapturedMessages captured;
    // With no entries the 10,000 bytes go out unchanged, as writes of 4096, 4096 and 1808 bytes;
    // the second would reach 8192, past the 6000 of the full disk.
    dir.Write("src.bin", std::string(10'000, 'x'));
    testing_support::FaultyDisk disk("dst.bin");
    c.fault(&disk);
    // This value remains if the run returns without ending early, and then matches neither case.
    int exitCode = -1;
    {
      platform::ScopedHost installed(disk);
      try {
        TranslateFiles(captured.messages(), *t);
      } catch (const platform::RunEnded& end) {
        exitCode = end.exitCode;
      }
    }
    EXPECT_EQ(exitCode, c.exitCode) << c.what;
    EXPECT_EQ(captured.Text(), c.messages) << c.what;
  }
}
