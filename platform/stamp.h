// Packed DOS date stamps: the date in the high 16 bits (year - 1980, month, day), the time
// in the low 16 bits (hours, minutes, seconds / 2); 0 means no stamp.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

/// The fields of a packed stamp, as DOS unpacks them (stamp 0 gives month 0, day 0).
struct StampFields {
  int year = 1980;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// Unpacks a stamp into its fields.
StampFields UnpackStamp(uint32_t stamp);

/// Packs fields; values out of their bit ranges are masked.
uint32_t PackStamp(const StampFields& fields);

/// Packs a host time in local time; times before 1980 pack as 1 Jan 1980 00:00:00 and
/// times after 2107 as 31 Dec 2107 23:59:58.
uint32_t StampFromTime(time_t when);

/// The host time (local time) that a stamp stands for.
time_t TimeFromStamp(uint32_t stamp);

}  // namespace platform
