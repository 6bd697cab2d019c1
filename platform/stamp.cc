/*
 * Converts between packed DOS stamps, their fields and host time. StampFromTime and TimeFromStamp
 * go through PackStamp and UnpackStamp, so the bit layout stands in those two alone. Both use the
 * local time zone, and halved seconds make a round trip lose an odd second.
 */
#include "platform/stamp.h"

namespace platform {

StampFields UnpackStamp(uint32_t stamp) {
  uint32_t date = stamp >> 16;
  uint32_t time = stamp & 0xFFFF;
  StampFields f;
  f.year = 1980 + static_cast<int>(date >> 9);
  f.month = static_cast<int>((date >> 5) & 0x0F);
  f.day = static_cast<int>(date & 0x1F);
  f.hour = static_cast<int>(time >> 11);
  f.minute = static_cast<int>((time >> 5) & 0x3F);
  f.second = static_cast<int>(time & 0x1F) * 2;
  return f;
}

uint32_t PackStamp(const StampFields& f) {
  // The masks wrap and do not clamp: year 1979 gives -1 & 0x7F = 127, read back as 2107.
  // StampFromTime therefore limits the year first.
  uint32_t date = (static_cast<uint32_t>(f.year - 1980) & 0x7F) << 9 |
                  (static_cast<uint32_t>(f.month) & 0x0F) << 5 |
                  (static_cast<uint32_t>(f.day) & 0x1F);
  uint32_t time = (static_cast<uint32_t>(f.hour) & 0x1F) << 11 |
                  (static_cast<uint32_t>(f.minute) & 0x3F) << 5 |
                  (static_cast<uint32_t>(f.second / 2) & 0x1F);
  return date << 16 | time;
}

uint32_t StampFromTime(time_t when) {
  struct tm local;
  if (!localtime_r(&when, &local)) return PackStamp({1980, 1, 1, 0, 0, 0});
  int year = local.tm_year + 1900;
  if (year < 1980) return PackStamp({1980, 1, 1, 0, 0, 0});
  if (year > 2107) return PackStamp({2107, 12, 31, 23, 59, 58});
  return PackStamp({year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec});
}

time_t TimeFromStamp(uint32_t stamp) {
  StampFields f = UnpackStamp(stamp);
  struct tm local = {};
  local.tm_year = f.year - 1900;
  local.tm_mon = f.month - 1;
  local.tm_mday = f.day;
  local.tm_hour = f.hour;
  local.tm_min = f.minute;
  local.tm_sec = f.second;
  // -1 lets mktime work out whether daylight saving applies, which a stamp does not record.
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace platform
