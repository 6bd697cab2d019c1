// Host times for tests, given as a UTC date and time (the harness runs programs in UTC).
#pragma once

#include <ctime>

namespace testing_support {

/// The host time of a UTC date and time.
inline time_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

}  // namespace testing_support
