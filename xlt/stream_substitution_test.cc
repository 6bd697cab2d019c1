#include "xlt/stream_substitution.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/random_text.h"
#include "xlt/test_models.h"

namespace {

using xlt_testing::Collect;
using xlt_testing::ReplaceEach;

// The text through the substitution, given in blocks of the sizes drawn.
std::string InBlocks(const std::string& text, const std::string& from, const std::string& to,
                     std::mt19937& random, size_t largest) {
  Collect out;
  xlt::StreamSubstitution substitution(from, to, out);
  for (size_t at = 0; at < text.size();) {
    const size_t size = std::min(text.size() - at, 1 + random() % largest);
    substitution.Put(std::string_view(text).substr(at, size));
    at += size;
  }
  substitution.End();
  EXPECT_TRUE(out.ended);
  return out.text;
}

}  // namespace

TEST(StreamSubstitution, FindsEveryOccurrenceAsSedDoesInBlocksOfAnySize) {
  struct Case {
    std::string text, from, to;
  } cases[] = {
      {"aaab", "aab", "X"},  // the occurrence that a matcher without backtracking misses
      {"aaaa", "aa", "b"},   // without overlap: bb
      {"one\ntwo\n", "\n", "\r\n"},
      {"abcabcab", "cab", ""},
      {"ab", "abc", "X"},    // a beginning at the end stays
      {"", "a", "b"},
      {"text", "", "X"},     // an empty from-string matches nothing
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    for (size_t largest : {1, 2, 3, 100}) {
      EXPECT_EQ(InBlocks(c.text, c.from, c.to, random, largest), ReplaceEach(c.text, c.from, c.to))
          << c.text << " / " << c.from << " in blocks up to " << largest;
    }
  }
  // Random texts of few letters, where beginnings of the from-string are everywhere.
  for (int trial = 0; trial < 2000; ++trial) {
    const std::string text = testing_support::RandomText(random, "ab\n", 0, 200);
    const std::string from = testing_support::RandomText(random, "ab\n", 1, 6);
    const std::string to = testing_support::RandomText(random, "abXY", 0, 4);
    const size_t largest = 1 + random() % 12;
    ASSERT_EQ(InBlocks(text, from, to, random, largest), ReplaceEach(text, from, to))
        << "trial " << trial << ": '" << text << "' / '" << from << "' / '" << to << "'";
  }
}
