#include "trline/occurrences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using trline::WorkLine;

WorkLine Work(const std::string& text) {
  WorkLine line;
  trline::LoadLine(text, &line);
  return line;
}

// Left to right, each one past the end of the one before, by std::string::find.
std::vector<int> Occurrences(const std::string& line, const std::string& what) {
  std::vector<int> at;
  // The step is the size of `what`, so an empty one would match at the same place forever; callers
  // pass at least one byte.
  for (size_t p = line.find(what); p != std::string::npos; p = line.find(what, p + what.size())) {
    at.push_back(static_cast<int>(p));
  }
  return at;
}

std::vector<int> Found(platform::Path path, const std::string& line, const std::string& what) {
  uint8_t at[255];
  const int count = trline::FindOccurrences(path, Work(line), what, at);
  return std::vector<int>(at, at + count);
}

TEST(FindOccurrences, LeftToRightWithoutOverlap) {
  struct Case {
    std::string line, what;
    std::vector<int> at;
  } cases[] = {
      {"aaa", "aa", {0}},
      {"aaaa", "aa", {0, 2}},
      {"banana", "ana", {1}},
      {"abcabcab", "abcab", {0}},
      {"xabcaxbcabc", "abc", {1, 8}},
      {"ab", "abc", {}},
      {"", "a", {}},
  };
  for (const Case& c : cases) {
    for (platform::Path path : platform::Paths()) {
      EXPECT_EQ(Found(path, c.line, c.what), c.at) << c.what << " in " << c.line << ", " << platform::PathName(path);
    }
  }
}

// Lines of every length to 255, where the vectors cross the end of the line and the
// 64-position words, and strings of 1 to 25 bytes that share their first, second and
// last bytes with many places that are no occurrence.
TEST(FindOccurrences, EveryPathFindsWhatAPlainSearchFinds) {
  std::mt19937 random(255);
  for (int trial = 0; trial < 20000; ++trial) {
    const int size = trial % 256;
    const char* alphabet = trial % 3 == 0 ? "ab" : "ab\x80";
    std::string line, what;
    for (int i = 0; i < size; ++i) line += alphabet[random() % std::strlen(alphabet)];
    const int m = 1 + static_cast<int>(random() % (trial % 4 == 0 ? 25 : 4));
    for (int i = 0; i < m; ++i) what += alphabet[random() % std::strlen(alphabet)];
    const std::vector<int> expected = Occurrences(line, what);
    for (platform::Path path : platform::Paths()) {
      ASSERT_EQ(Found(path, line, what), expected) << "trial " << trial << ", " << platform::PathName(path);
    }
  }
}

TEST(ReplaceOccurrences, KeepsTheFirst255AndTellsOfTheCut) {
  struct Case {
    std::string line, to;
    bool cut;
  } cases[] = {
      {std::string(85, 'a'), "aaa", false},    // exactly 255
      {std::string(64, 'a'), "aaaa", true},    // 256
      {std::string(200, 'a'), "", false},
      {std::string(254, 'a'), "xyz", true},    // the first to-string already passes 255
  };
  for (const Case& c : cases) {
    std::string whole;
    for (char ch : c.line) whole += ch == 'a' ? c.to : std::string(1, ch);
    const WorkLine line = Work(c.line);
    uint8_t at[255];
    const int count = trline::FindOccurrences(platform::BestPath(), line, "a", at);
    WorkLine out;
    EXPECT_EQ(trline::ReplaceOccurrences(line, at, count, 1, c.to, &out), c.cut) << c.line.size();
    EXPECT_EQ(out.view(), whole.substr(0, 255)) << c.line.size();
  }
}

}  // namespace
