/*
 * Checks the bit layout of stamps against a value computed by hand, then the conversion from and
 * to host time under a fixed time zone.
 */
#include "platform/stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/utc_time.h"

using platform::PackStamp;
using platform::StampFields;
using platform::UnpackStamp;

TEST(Stamp, PacksAndUnpacksTheDosLayout) {
  // 7 Feb 1994 09:05:08: date (14 << 9 | 2 << 5 | 7), time (9 << 11 | 5 << 5 | 4).
  uint32_t stamp = PackStamp({1994, 2, 7, 9, 5, 8});
  EXPECT_EQ(stamp, (uint32_t{14 << 9 | 2 << 5 | 7} << 16) | (9 << 11 | 5 << 5 | 4));
  StampFields f = UnpackStamp(stamp);
  EXPECT_EQ(f.year, 1994);
  EXPECT_EQ(f.month, 2);
  EXPECT_EQ(f.day, 7);
  EXPECT_EQ(f.hour, 9);
  EXPECT_EQ(f.minute, 5);
  EXPECT_EQ(f.second, 8);

  StampFields none = UnpackStamp(0);
  EXPECT_EQ(none.year, 1980);
  EXPECT_EQ(none.month, 0);
  EXPECT_EQ(none.day, 0);
}

class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stamps hold local time, so the zone is fixed to match UtcTime; the setting stays in the
    // process after the test.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(LocalTime, HostTimesPackInTwoSecondStepsAndClampToTheDosRange) {
  time_t when = testing_support::UtcTime(1999, 12, 31, 23, 59, 59);
  EXPECT_EQ(platform::StampFromTime(when), PackStamp({1999, 12, 31, 23, 59, 58}));
  // Second 59 is stored as 59 / 2 = 29 and read back as 58, one second before when.
  EXPECT_EQ(platform::TimeFromStamp(PackStamp({1999, 12, 31, 23, 59, 58})), when - 1);

  EXPECT_EQ(platform::StampFromTime(0), PackStamp({1980, 1, 1, 0, 0, 0}));
  time_t far = time_t{5'000'000'000};  // in the year 2128
  EXPECT_EQ(platform::StampFromTime(far), PackStamp({2107, 12, 31, 23, 59, 58}));
}
