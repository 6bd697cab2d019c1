/*
 * Holds the finder of each path in platform::Paths() to the same expected bytes and line counts,
 * first on small edge cases around the limit of 248, then on repeated lines of each length from 0
 * to 139.
 */
#include "trline/whole_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string text;
  // Counts the ends too: the line of 248 gives 250 bytes and "z" with its end 3 more, so 253.
  size_t taken;
  int64_t lines;
};

TEST(WholeLines, TakesTheLinesThatEndWithCrLfInsideTheText) {
  const std::string line248(248, 'a'), line249(249, 'a');
  const Case cases[] = {
      {"nothing", "", 0, 0},
      {"no line end", "abc", 0, 0},
      {"two lines and the start of a third", "ab\r\ncd\r\nef", 8, 2},
      {"empty lines", "\r\n\r\n", 4, 2},
      {"a CR whose LF is not in the text yet", "ab\r\ncd\r", 4, 1},
      {"a lone CR", "ab\r\ncd\rx\r\n", 4, 1},
      {"a lone LF is a character of its line", "a\nb\r\n", 5, 1},
      {"a line of 248", line248 + "\r\nz\r\n", 253, 2},
      {"a line of 249", "z\r\n" + line249 + "\r\nz\r\n", 3, 1},
      {"a line of 249 without its end", "z\r\n" + line249 + std::string(200, 'b'), 3, 1},
  };
  for (platform::Path path : platform::Paths()) {
    SCOPED_TRACE(platform::PathName(path));
    const trline::WholeLinesFinder find = trline::WholeLinesFinderFor(path);
    for (const Case& c : cases) {
      // No finder counts -1, so one that leaves *lines unset fails even where 0 is expected.
      int64_t lines = -1;
      EXPECT_EQ(find(c.text, 248, &lines), c.taken) << c.what;
      EXPECT_EQ(lines, c.lines) << c.what;
    }
  }
}

// Line ends at every place of the 64-byte groups.
TEST(WholeLines, FindsLineEndsAcrossTheGroups) {
  // At length 63 the first CR is byte 63 and its LF byte 64, so the pair straddles two groups.
  for (size_t length = 0; length < 140; ++length) {
    std::string text;
    int64_t expected = 0;
    while (text.size() + length + 2 <= 1000) {
      text += std::string(length, 'x') + "\r\n";
      ++expected;
    }
    const size_t whole = text.size();
    // Without a CR LF of its own, this must add to neither count.
    text += "tail";
    for (platform::Path path : platform::Paths()) {
      SCOPED_TRACE(platform::PathName(path));
      int64_t lines = 0;
      ASSERT_EQ(trline::WholeLinesFinderFor(path)(text, 248, &lines), whole) << length;
      ASSERT_EQ(lines, expected) << length;
    }
  }
}

}  // namespace
