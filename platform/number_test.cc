/*
 * Checks ParseNumber against a table of accepted texts with their values and one of refused texts
 * with their error positions, both with cases at the edges of the 32-bit range.
 */
#include "platform/number.h"

#include <gtest/gtest.h>

#include <string>

using platform::ParseNumber;

TEST(ParseNumber, AcceptsDecimalHexadecimalAndSigns) {
  struct Case {
    std::string text;
    int32_t value;
  } cases[] = {
      {"65", 65},         {"+65", 65},  {"065", 65},
      {"$41", 65},        {"$ff", 255}, {"-1", -1},
      {"-$1", -1},        {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},       {"-$80000000", INT32_MIN},
  };
  for (const Case& c : cases) {
    platform::NumberResult r = ParseNumber(c.text);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
  }
}

TEST(ParseNumber, ReportsThePositionOfTheFirstCharacterNotTaken) {
  struct Case {
    std::string text;
    int position;
  } cases[] = {
      {"6x", 2},          {"0.5", 2},          {"-", 2},  {"$", 2},    {"+$", 3},
      {"", 1},            {"$g1", 2},          {"1e3", 2}, {"--1", 2}, {"12 ", 3},
      {"2147483648", 10},  // became too large at its last digit
      {"99999999999", 10}, {"$100000000", 10}, {"-2147483649", 11},
  };
  // Positions count the sign and the "$". Nine nines still fit, so "99999999999" fails at its
  // tenth digit; "$100000000" fails at its ninth digit, which is also position 10.
  for (const Case& c : cases) {
    platform::NumberResult r = ParseNumber(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.errorPosition, c.position) << c.text;
  }
}
