#include "filter/source_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_names.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {
bool IsText(const std::string& content) {
  TempDir dir;
  dir.Write("s.txt", content);
  return filter::IsTextFile(platform::BindName("s.txt"));
}
std::string Line(int length) { return std::string(length, 'x') + "\r\n"; }
// Lines of 3843 bytes, so that the CR of a line of 252 after them is the last byte of
// the first 4096 read, and its LF the first of the next.
std::string UpToTheBlockEdge() {
  std::string text;
  for (int i = 0; i < 38; ++i) text += Line(98);
  return text + Line(41);
}
}  // namespace

TEST(IsTextFile, MeasuresLinesWithTheirCrLfAndRefusesControlCodes) {
  struct Case {
    std::string content;
    bool text;
  } cases[] = {
      {"", true},
      {Line(252) + "short\r\n", true},
      {Line(253), false},
      {std::string(254, 'x'), true},  // an unterminated last line
      {std::string(255, 'x'), false},
      {"\a\t\f\x1b ok\r\n\xff\x80", true},
      {std::string("a\0b", 3), false},
      {"a\x01", false},
      {"a\b", false},
      {"a\v", false},
      {"a\x1f", false},
      {"ok\x1a\x01\x02" + std::string(300, 'x'), true},  // nothing after a Ctrl-Z counts
      {std::string(150, 'x') + "\n" + std::string(149, 'x') + "\n", false},  // LF alone ends no line
      {std::string(150, 'x') + "\r\n" + std::string(149, 'x') + "\r\n", true},
      {std::string(200, 'x') + "\r" + std::string(100, 'x'), false},  // nor does CR alone
      {UpToTheBlockEdge() + Line(252) + Line(252), true},  // a CR LF across two blocks
      {UpToTheBlockEdge() + Line(253), false},
      {UpToTheBlockEdge() + std::string(252, 'x') + "\n\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsText(c.content), c.text) << c.content.substr(0, 20);
}

TEST(IsTextFile, AFileThatDoesNotOpenIsNotRefusedOnThisGround) {
  TempDir dir;
  EXPECT_TRUE(filter::IsTextFile(platform::BindName("missing.txt")));
}
