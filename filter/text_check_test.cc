#include "filter/text_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The check character by character: the longest line counted with its CR LF, and any
// code below 32 but 7, 9, 10, 12, 13 and 27 counting as a line too long.
bool IsTextOneByOne(const std::string& text) {
  long longest = 0, count = 0;
  unsigned char previous = 0;
  for (unsigned char c : text) {
    ++count;
    if (c < 32 && c != 7 && c != 9 && c != 10 && c != 12 && c != 13 && c != 27) {
      longest = std::max(longest, 255L);
    } else if (c == 10 && previous == 13) {
      longest = std::max(longest, count);
      count = 0;
    }
    previous = c;
  }
  return std::max(longest, count) <= 254;
}

// Texts near the limits (lines of 250 to 256 with their ends, lone CRs and LFs, a rare
// control code anywhere), fed in chunks of random sizes, so that a CR LF or a line
// crosses the 64-byte groups and the chunks.
TEST(TextCheck, EveryPathGivesWhatTheCheckCharacterByCharacterGives) {
  std::mt19937 random(254);
  const char controls[] = {0, 1, 7, 8, 9, 11, 12, 27, 31};
  int passed = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text;
    const size_t size = random() % 1500;
    const unsigned lineEnds = trial % 2 == 0 ? 60 : 4;  // in a thousand: short lines, or near the limit
    while (text.size() < size) {
      const unsigned pick = random() % 1000;
      if (pick < lineEnds) {
        text += "\r\n";
      } else if (pick >= 60 && pick < 63) {
        text += pick % 2 == 0 ? '\r' : '\n';
      } else if (pick == 63 && trial % 4 == 0) {
        text += controls[random() % std::size(controls)];
      } else {
        text += static_cast<char>(32 + random() % 224);
      }
    }
    const bool expected = IsTextOneByOne(text);
    passed += expected;
    for (platform::Path path : platform::Paths()) {
      filter::TextCheck check(path);
      bool text_ok = true;
      for (size_t at = 0; at < text.size() && text_ok;) {
        const size_t n = std::min<size_t>(text.size() - at, 1 + random() % 300);
        text_ok = check.Take(std::string_view(text).substr(at, n));
        at += n;
      }
      ASSERT_EQ(text_ok, expected) << "trial " << trial << ", " << platform::PathName(path);
    }
  }
  EXPECT_GT(passed, 400);
  EXPECT_LT(passed, 1600);
}

}  // namespace
