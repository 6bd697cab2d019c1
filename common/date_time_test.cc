/*
 * Checks the date, time and elapsed text against readings set by hand. Each test installs a
 * FixedClock through ScopedClock, so that the code under test sees the reading last assigned, and
 * a new assignment moves the time on.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "tests/support/captured_messages.h"

using platform::ClockReading;
using testing_support::CapturedMessages;

namespace {
// A clock that shows a given reading.
class FixedClock : public platform::Clock {
 public:
  ClockReading Now() override { return reading; }
  ClockReading reading;
};

// The date stays at Friday 17 February 1995, so readings made here differ only in the time of day.
ClockReading At(int hour, int minute, int second, int hundredths) {
  ClockReading r;
  r.year = 1995;
  r.month = 2;
  r.day = 17;
  r.weekday = 5;
  r.hour = hour;
  r.minute = minute;
  r.second = second;
  r.hundredths = hundredths;
  return r;
}
}  // namespace

TEST(DateText, NamesWeekdayAndMonthInFull) {
  FixedClock clock;
  platform::ScopedClock installed(clock);
  clock.reading = At(14, 3, 7, 0);
  EXPECT_EQ(common::FormatDate().view(), "Fri-17-February-1995");
  EXPECT_EQ(common::FormatTime().view(), "14:03:07");
  // The fields run year, month, day, weekday, hour, minute, second, hundredths; the 6 is Saturday.
  clock.reading = {2000, 1, 1, 6, 0, 0, 0, 0};
  EXPECT_EQ(common::FormatDate().view(), "Sat-1-January-2000");
  EXPECT_EQ(common::FormatTime().view(), "00:00:00");
  clock.reading = {2026, 9, 9, 3, 9, 5, 7, 0};
  EXPECT_EQ(common::FormatDate().view(), "Wed-9-September-2026");
  EXPECT_EQ(common::FormatTime().view(), "09:05:07");
}

TEST(ElapsedText, CountsWholeHundredthsAndWrapsAtMidnight) {
  // The cases cover a run past midnight, a padded fraction, a difference in each field, a borrow
  // from the seconds (1.98 - 0.99 = 0.99) and equal times, which must give zero and not a whole
  // day.
  struct Case {
    ClockReading start, end;
    std::string text;
  } cases[] = {
      {At(23, 59, 59, 50), At(0, 0, 0, 30), "ELAPSED: 00:00:00.80"},
      {At(10, 0, 0, 0), At(10, 0, 0, 5), "ELAPSED: 00:00:00.05"},
      {At(10, 0, 0, 0), At(11, 2, 3, 4), "ELAPSED: 01:02:03.04"},
      {At(10, 0, 0, 99), At(10, 0, 1, 98), "ELAPSED: 00:00:00.99"},
      {At(12, 0, 0, 0), At(12, 0, 0, 0), "ELAPSED: 00:00:00.00"},
  };
  FixedClock clock;
  platform::ScopedClock installed(clock);
  for (const Case& c : cases) {
    clock.reading = c.start;
    // The start must be captured before the clock is set to the end reading.
    double start = common::CaptureTime();
    clock.reading = c.end;
    CapturedMessages captured;
    common::WriteElapsed(captured.messages(), start);
    EXPECT_EQ(captured.Text(), c.text);
  }
}

TEST(ClosingLine, JoinsDateAndElapsedTime) {
  FixedClock clock;
  platform::ScopedClock installed(clock);
  clock.reading = At(14, 3, 5, 0);
  double start = common::CaptureTime();
  clock.reading = At(14, 3, 7, 35);
  CapturedMessages captured;
  common::WriteClosingLine(captured.messages(), start);
  // The time shown is that of the end reading, and 7.35 - 5.00 seconds gives the 2.35 elapsed.
  EXPECT_EQ(captured.Text(), " DATE: Fri-17-February-1995 14:03:07   ELAPSED: 00:00:02.35\r\n");
}
