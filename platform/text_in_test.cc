#include "platform/text_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {
// Every line of the file, read the DOS way through a buffer of the given size.
std::vector<std::string> Lines(const std::string& content, size_t bufferSize = 4096) {
  TempDir dir;
  dir.Write("t.txt", content);
  std::vector<char> buffer(bufferSize);
  platform::TextIn in;
  EXPECT_EQ(in.Open(platform::BindName("t.txt"), buffer), 0);
  std::vector<std::string> lines;
  bool end = false;
  while (in.AtEnd(&end) == 0 && !end) {
    platform::String255 line;
    EXPECT_EQ(in.ReadLine(&line), 0);
    lines.push_back(line.str());
  }
  EXPECT_EQ(in.Close(), 0);
  return lines;
}
using Strings = std::vector<std::string>;
}  // namespace

TEST(TextIn, LinesEndAtCarriageReturnTheDosWay) {
  struct Case {
    std::string content;
    Strings lines;
  } cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"abc\r\n", {"abc"}},
      {"a\rb\r\nc", {"a", "b", "c"}},
      {"a\nb\r\n", {"a\nb"}},  // a lone LF is an ordinary character
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"ab\x1a" "cd\r\nef", {"ab"}},  // the text ends at Ctrl-Z
      {"ab\r\n\x1a\r\nmore", {"ab"}},
      {"\x1a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.content), c.lines) << c.content;
}

TEST(TextIn, KeepsTheFirst255CharactersOfALongLine) {
  std::string longLine(300, 'x');
  longLine[254] = 'y';
  Strings lines = Lines(longLine + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(254, 'x') + "y");
  EXPECT_EQ(lines[1], "next");
}

TEST(TextIn, ALineEndSplitAcrossBufferRefillsIsOneLineEnd) {
  // With a 4-byte buffer the CR and the LF of "abc\r\n" arrive in separate reads.
  EXPECT_EQ(Lines("abc\r\ndef\r\n", 4), (Strings{"abc", "def"}));
  EXPECT_EQ(Lines("abcdefgh\r\n\x1a", 3), (Strings{"abcdefgh"}));
}
