#include "trline/multi_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string RandomText(std::mt19937& random, int minLength, int maxLength, const char* alphabet) {
  const int length = std::uniform_int_distribution<>(minLength, maxLength)(random);
  std::string s;
  for (int i = 0; i < length; ++i) s += alphabet[random() % std::strlen(alphabet)];
  return s;
}

// Tables of up to 512 strings, so that the sets take one to eight words; strings that
// end inside others (their suffixes) and repeated strings are common on small alphabets.
TEST(MultiSearch, FindsEveryOccurringStringAndKeepsWhatWasFound) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<std::string> strings;
    const int count = trial % 10 == 0 ? std::uniform_int_distribution<>(65, 512)(random)
                                      : std::uniform_int_distribution<>(1, 40)(random);
    for (int i = 0; i < count; ++i) strings.push_back(RandomText(random, 0, 5, trial % 2 ? "ab" : "abcde\xFF"));
    std::vector<std::string_view> views(strings.begin(), strings.end());
    const std::string haystack = RandomText(random, 0, 60, "abcdef\xFF");
    // A bit found before stays, whether or not its string occurs.
    const int before = static_cast<int>(random() % count);
    trline::MultiSearch::Found expected = {}, kept = {};
    expected[before / 64] |= uint64_t{1} << (before % 64);
    kept = expected;
    for (int i = 0; i < count; ++i) {
      if (!strings[i].empty() && haystack.find(strings[i]) != std::string::npos) {
        expected[i / 64] |= uint64_t{1} << (i % 64);
      }
    }
    for (platform::Path path : platform::Paths()) {
      trline::MultiSearch search(path);
      ASSERT_TRUE(search.Build(views, 1 << 20));
      trline::MultiSearch::Found found = kept;
      search.Collect(haystack, &found);
      ASSERT_EQ(found, expected) << "trial " << trial << " in " << haystack << ", " << platform::PathName(path);
    }
  }
}

// Every string with an occurrence that overlaps the positions is found, and nothing that
// does not occur at all; the search may find others that occur elsewhere.
TEST(MultiSearch, FindsAroundPositionsWhatOverlapsThem) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::string> strings;
    const int count = std::uniform_int_distribution<>(1, 70)(random);
    for (int i = 0; i < count; ++i) strings.push_back(RandomText(random, 1, 6, "abc"));
    std::vector<std::string_view> views(strings.begin(), strings.end());
    trline::MultiSearch search(platform::BestPath());
    ASSERT_TRUE(search.Build(views, 1 << 20));
    // Bytes that no string holds stop the search, as blanks do in text.
    const std::string line = RandomText(random, 0, 80, "abcab ");
    const int begin = static_cast<int>(random() % (line.size() + 1));
    const int end = begin + static_cast<int>(random() % (line.size() - begin + 1));
    trline::MultiSearch::Found found = {};
    search.CollectOverlapping(line, begin, end, &found);
    for (int i = 0; i < count; ++i) {
      bool overlaps = false, occurs = false;
      for (size_t p = line.find(strings[i]); p != std::string::npos; p = line.find(strings[i], p + 1)) {
        occurs = true;
        overlaps = overlaps || (static_cast<int>(p) < end && static_cast<int>(p + strings[i].size()) > begin);
      }
      const bool isFound = found[i / 64] >> (i % 64) & 1;
      ASSERT_TRUE(isFound || !overlaps) << "trial " << trial << ": " << strings[i] << " in " << line;
      ASSERT_TRUE(occurs || !isFound) << "trial " << trial << ": " << strings[i] << " in " << line;
    }
  }
}

TEST(MultiSearch, RefusesTablesBeyondItsBudgetOrItsCount) {
  std::vector<std::string> strings;
  for (int i = 0; i < 512; ++i) {
    std::string s;
    for (int k = 0; k < 25; ++k) s += static_cast<char>((i * 31 + k * 7) % 256);
    strings.push_back(s);
  }
  std::vector<std::string_view> views(strings.begin(), strings.end());
  trline::MultiSearch search(platform::BestPath());
  EXPECT_FALSE(search.Build(views, 1 << 20));
  std::vector<std::string_view> tooMany(513, "ab");
  EXPECT_FALSE(search.Build(tooMany, 1 << 20));
}

}  // namespace
