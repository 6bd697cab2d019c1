/*
 * Compares the whole text that WriteTable returns with an expected string, so wrapping, padding
 * and row ends are all pinned at once, then tries the row limit from both sides.
 */
#include "xltgen/table_writer.h"

#include <gtest/gtest.h>

#include "xltgen/failure.h"

TEST(WriteTable, WritesCommentsAndRowsEndedByCrLf) {
  // The first row of the second sentence fills exactly 78 characters, so the width limit counts as
  // allowed. The other inputs cover a note, an empty note and an empty to-string, which is written
  // as -1.
  std::string text = xltgen::WriteTable(
      {"Translation table for trline.",
       "A sentence long enough to be broken into two comment rows at a blank, as any "
       "reader would expect."},
      "xltgen --for trline --tabs 2",
      {{"\x80", "\xc7", "U+00C7"}, {"\xe2\x94\x9c", "", ""}, {"\t", "  ", "tab"}});
  EXPECT_EQ(text,
            "! Translation table for trline.\r\n"
            "! A sentence long enough to be broken into two comment rows at a blank, as any\r\n"
            "! reader would expect.\r\n"
            "! Made by: xltgen --for trline --tabs 2\r\n"
            "\r\n"
            "128             ! U+00C7\r\n"
            "199\r\n"
            "\r\n"
            "226 148 156\r\n"
            "-1\r\n"
            "\r\n"
            "9               ! tab\r\n"
            "32 32\r\n");
}

TEST(WriteTable, RefusesARowThatTrpipeWouldRefuse) {
  // 62 codes of three digits and their blanks make 247 characters, 63 make 251.
  EXPECT_NO_THROW(xltgen::WriteTable({}, "", {{"a", std::string(62, '\xff'), ""}}));
  // Rows of three-digit codes grow by four characters, so no such row has exactly 250.
  EXPECT_THROW(xltgen::WriteTable({}, "", {{"a", std::string(63, '\xff'), ""}}), xltgen::Failure);
}
