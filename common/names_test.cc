/*
 * Pins the file-name rules through the exact message each refused name produces, and checks the
 * character table bit by bit against a written-out list.
 */
#include "common/names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/captured_messages.h"

using testing_support::CapturedMessages;

TEST(ValidateFileName, RefusesByTheDosRulesInTheirOrder) {
  // Names that break two rules show the order: "abcdefghi.text" is too long in both parts, and the
  // extension is reported. "c:\clock$" is accepted because the reserved names are compared with
  // the whole name.
  struct Case {
    std::string name;
    std::string message;  // empty: accepted
  } cases[] = {
      {"abcdefgh.txt", ""},
      {"a.", ""},
      {".abc", ""},
      {"a.b.c", ""},
      {"c:\\averyverylongdirectory\\a.txt", ""},
      {"c:\\tmp\\..", ""},
      {"c:\\clock$", ""},
      {"\x80\xfe.txt", ""},
      {"", "NO FILENAME"},
      {"c:", "NO FILENAME"},
      {"c:\\dir\\", "NO FILENAME"},
      {"c:\\my dir\\a.txt", "CHARACTER   NOT ALLOWED IN FILENAME c:\\my dir\\a.txt"},
      {"a/b.txt", "CHARACTER / NOT ALLOWED IN FILENAME a/b.txt"},
      {"a\xff.txt", "CHARACTER \xff NOT ALLOWED IN FILENAME a\xff.txt"},
      {"?", "CHARACTER ? NOT ALLOWED IN FILENAME ?"},
      {"abcdefgh.text", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},
      {"abcdefghi.text", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},
      {"abcdefghi.txt", "FILENAME abcdefghi.txt TOO LONG"},
      {"abcdefghi", "FILENAME abcdefghi TOO LONG"},
      {".", "FILENAME . ILLEGAL"},
      {"..", "FILENAME .. ILLEGAL"},
      {"Clock$", "FILENAME Clock$ ILLEGAL"},
  };
  for (const Case& c : cases) {
    CapturedMessages captured;
    bool ok = common::ValidateFileName(captured.messages(), c.name);
    EXPECT_EQ(ok, c.message.empty()) << c.name;
    EXPECT_EQ(captured.Text(), c.message.empty() ? "" : c.message + "\r\n") << c.name;
  }
}

TEST(FileNameChars, AllowsExactlyTheDocumentedCodes) {
  std::string allowed;
  for (int c = 0; c < 128; ++c) {
    if (common::FileNameChars[c / 8] >> (c % 8) & 1) allowed += static_cast<char>(c);
  }
  // The codes were collected in ascending order, so the list must be in that order too.
  EXPECT_EQ(allowed,
            "!#$%&'()-.0123456789:@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_`abcdefghijklmnopqrstuvwxyz{}~");
  for (int c = 128; c < 255; ++c) EXPECT_TRUE(common::FileNameChars[c / 8] >> (c % 8) & 1) << c;
  // Code 255 is bit 7 of byte 31, the one bit that 0x7F leaves clear.
  EXPECT_FALSE(common::FileNameChars[255 / 8] >> (255 % 8) & 1);
}
