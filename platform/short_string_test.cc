/*
 * Pins down where ShortString cuts and that zero is an ordinary byte.
 */
#include "platform/short_string.h"

#include <gtest/gtest.h>

#include <string>

using platform::ShortString;

TEST(ShortString, AssignAppendAndInsertKeepTheFirstCapacityBytes) {
  ShortString<5> s("abcdefg");
  EXPECT_EQ(s.view(), "abcde");

  s = "ab";
  s.Append("cdefg");
  EXPECT_EQ(s.view(), "abcde");
  s.Append('x');
  EXPECT_EQ(s.view(), "abcde");

  s = "abcd";
  s.Insert(1, "XYZ");  // aXYZbcd cut to 5
  EXPECT_EQ(s.view(), "aXYZb");
  s = "abc";
  // Room for 5 of the 6 new bytes leaves 5 - 0 - 5 = 0 for the tail, so the old text is pushed
  // out.
  s.Insert(0, "123456");
  EXPECT_EQ(s.view(), "12345");
  s = "abc";
  s.Insert(3, "de");
  EXPECT_EQ(s.view(), "abcde");
}

TEST(ShortString, EraseFindAndTheByteZero) {
  // The explicit 5 is needed: built from the bare literal, the std::string would stop at the first
  // zero byte.
  ShortString<255> s(std::string("a\0b\0c", 5));
  EXPECT_EQ(s.size(), 5);
  EXPECT_EQ(s.Find('\0'), 1);
  s.Erase(1, 1);
  EXPECT_EQ(s.view(), std::string("ab\0c", 4));
  EXPECT_EQ(s.Find("b"), 1);
  EXPECT_EQ(s.Find(""), -1) << "an empty string never occurs";
  EXPECT_EQ(s.Find("zz"), -1);
  s.Erase(2, 100);
  EXPECT_EQ(s.view(), "ab");
}

TEST(ShortString, CapacityOf255HoldsEveryByteValue) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  ShortString<255> s(all);
  EXPECT_EQ(s.size(), 255);
  // Position 254 is the last one kept; the 256th byte, value 255, was cut.
  EXPECT_EQ(s.byte(254), 254);
  ShortString<10> shorter(s);
  EXPECT_EQ(shorter.size(), 10);
}
