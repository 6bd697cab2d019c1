/*
 * Checks the text of packed stamps with one-digit and two-digit days, years on both sides of 2000,
 * and months outside 1 to 12.
 */
#include "filter/report.h"

#include <gtest/gtest.h>

#include "platform/stamp.h"

using platform::PackStamp;

// The seconds are all even, since a DOS stamp stores them in steps of two.
TEST(FormatFileStamp, WritesDayMonthYearAndTime) {
  struct Case {
    uint32_t stamp;
    std::string text;
  } cases[] = {
      {PackStamp({1994, 2, 7, 9, 5, 8}), "7-Feb-94 09:05:08"},
      {PackStamp({2003, 12, 25, 14, 30, 0}), "25-Dec-03 14:30:00"},
      {PackStamp({1999, 12, 31, 23, 59, 58}), "31-Dec-99 23:59:58"},
      {PackStamp({2000, 1, 1, 0, 0, 0}), "1-Jan-00 00:00:00"},
      {0, "0-?\?\?-80 00:00:00"},  // no stamp: month 0, day 0
      {PackStamp({2026, 15, 3, 1, 2, 4}), "3-?\?\?-26 01:02:04"},
  };
  for (const Case& c : cases) EXPECT_EQ(filter::FormatFileStamp(c.stamp).view(), c.text);
}
