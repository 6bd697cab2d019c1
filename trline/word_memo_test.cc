#include "trline/word_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trline/occurrences.h"

namespace {

using trline::WordMemo;

// Words that differ only in one byte of each of the three key words, in their size, or
// by a byte 0 at the end, which the key's padding also holds.
TEST(WordMemo, FindsWhatItKeptAndTellsWordsApart) {
  const std::vector<std::string> words = {
      "a", std::string("a\0", 2), "abcdefgh", "abcdefgX", "abcdefghijklmnop", "abcdefghijklmnoX",
      std::string(24, 'z'), std::string(23, 'z') + "y", std::string(23, 'z'),
  };
  WordMemo memo;
  trline::WorkLine line;
  auto word = [&](const std::string& text) {
    trline::LoadLine(text, &line);  // the memo reads 24 bytes from a word's start
    return line.view();
  };
  for (size_t i = 0; i < words.size(); ++i) {
    ASSERT_TRUE(memo.InUse(static_cast<int>(words[i].size())));
    WordMemo::Result result;
    ASSERT_FALSE(memo.Find(word(words[i]), &result)) << i;
    memo.Keep(word(words[i]), {std::to_string(i), static_cast<int>(i), false});
  }
  for (size_t i = 0; i < words.size(); ++i) {
    WordMemo::Result result;
    ASSERT_TRUE(memo.Find(word(words[i]), &result)) << i;
    EXPECT_EQ(result.bytes, std::to_string(i));
    EXPECT_EQ(result.longest, static_cast<int>(i));
  }
  EXPECT_FALSE(memo.InUse(WordMemo::kMaxWord + 1));
}

// The same word kept with two contexts is two words; a small memo holds them too.
TEST(WordMemo, TellsContextsApart) {
  for (int bits : {1, 12}) {
    WordMemo memo(bits);
    trline::WorkLine line;
    trline::LoadLine("ab", &line);
    WordMemo::Result result;
    ASSERT_TRUE(memo.InUse(2));
    ASSERT_FALSE(memo.Find(line.view(), &result, 7));
    memo.Keep(line.view(), {"seven", 5, false}, 7);
    EXPECT_FALSE(memo.Find(line.view(), &result, 8)) << bits;
    EXPECT_FALSE(memo.Find(line.view(), &result)) << bits;
    memo.Keep(line.view(), {"none", 4, false});
    ASSERT_TRUE(memo.Find(line.view(), &result, 7)) << bits;
    EXPECT_EQ(result.bytes, "seven");
    ASSERT_TRUE(memo.Find(line.view(), &result)) << bits;
    EXPECT_EQ(result.bytes, "none");
  }
}

// The memo of pieces keys 8 bytes and keeps results of up to 17, two to a cache line.
TEST(PartMemo, TellsShortPiecesApartAndKeepsShortResults) {
  using trline::PartMemo;
  static_assert(PartMemo::kMaxWord == 8 && PartMemo::kMaxResult == 17);
  PartMemo memo;
  trline::WorkLine line;
  auto word = [&](const std::string& text) {
    trline::LoadLine(text, &line);
    return line.view();
  };
  const std::vector<std::string> pieces = {"a", "abcdefgh", "abcdefgX", std::string("abcdefg\0", 8)};
  for (size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_TRUE(memo.InUse(static_cast<int>(pieces[i].size())));
    memo.Keep(word(pieces[i]), {std::string(17, static_cast<char>('A' + i)), 17, false}, 3);
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    PartMemo::Result result;
    ASSERT_TRUE(memo.Find(word(pieces[i]), &result, 3)) << i;
    EXPECT_EQ(result.bytes, std::string(17, static_cast<char>('A' + i)));
    EXPECT_FALSE(memo.Find(word(pieces[i]), &result, 4)) << i;
  }
  memo.Keep(word("xy"), {std::string(18, 'x'), 18, false});
  PartMemo::Result result;
  EXPECT_FALSE(memo.Find(word("xy"), &result));
  EXPECT_FALSE(memo.InUse(9));
}

// Short words of a text come again and long ones seldom do: the memo stops being asked
// for the words of a size that it does not find, and goes on for the others.
TEST(PartMemo, RestsOnlyForTheSizeWhoseWordsItDoesNotFind) {
  using trline::PartMemo;
  PartMemo memo;
  trline::WorkLine line;
  auto word = [&](const std::string& text) {
    trline::LoadLine(text, &line);
    return line.view();
  };
  int rested = -1;
  for (int i = 0; i < 10'000 && rested < 0; ++i) {
    PartMemo::Result result;
    ASSERT_TRUE(memo.InUse(2)) << i;
    if (!memo.Find(word("ab"), &result)) memo.Keep(word("ab"), {"x", 1, false});
    if (!memo.InUse(6)) {
      rested = i;
      break;
    }
    const std::string fresh = std::to_string(100'000 + i);  // six bytes, never seen
    ASSERT_FALSE(memo.Find(word(fresh), &result));
    memo.Keep(word(fresh), {"y", 1, false});
  }
  ASSERT_GE(rested, 0) << "the memo never rested for the six-byte words";
  PartMemo::Result result;
  ASSERT_TRUE(memo.InUse(2));
  ASSERT_TRUE(memo.Find(word("ab"), &result));
  EXPECT_EQ(result.bytes, "x");
}

TEST(WordMemo, KeepsNoLongResultNorAWordThatPassedALine) {
  WordMemo memo;
  trline::WorkLine line;
  trline::LoadLine("ab", &line);
  WordMemo::Result result;
  ASSERT_FALSE(memo.Find(line.view(), &result));
  memo.Keep(line.view(), {std::string(WordMemo::kMaxResult + 1, 'x'), 40, false});
  EXPECT_FALSE(memo.Find(line.view(), &result));
  memo.Keep(line.view(), {"x", 256, false});
  EXPECT_FALSE(memo.Find(line.view(), &result));
}

}  // namespace
