/*
 * Turns readings of the platform clock into the date, time and elapsed text of the closing line.
 * CaptureTime, FormatDate and FormatTime each take their own reading when called. The caller gets
 * a start value from CaptureTime and hands it back to WriteElapsed, which subtracts it from a new
 * reading; WriteClosingLine joins the pieces and ends the line.
 */
#include "common/date_time.h"

#include <cmath>
#include <string_view>

#include "platform/clock.h"

namespace common {
namespace {

constexpr std::string_view kWeekdays = "SunMonTueWedThuFriSat";
constexpr std::string_view kMonths[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
constexpr long long kHundredthsPerDay = 86'400LL * 100;

using Piece = platform::ShortString<21>;

// A field below 100 as two digits.
platform::ShortString<2> TwoDigits(int value) {
  platform::ShortString<2> field;
  // The last two digits are kept, with a leading zero: 7 gives "07".
  field.Append(static_cast<char>('0' + value / 10 % 10));
  field.Append(static_cast<char>('0' + value % 10));
  return field;
}

}  // namespace

double CaptureTime() {
  platform::ClockReading now = platform::ReadClock();
  return ((now.hour * 3600.0 + now.minute * 60.0) + now.second) + now.hundredths / 100.0;
}

platform::String255 FormatDate() {
  platform::ClockReading now = platform::ReadClock();
  // Each name takes three letters, counted from Sunday as 0: weekday 5 starts at offset 15, "Fri".
  Piece weekday(kWeekdays.substr(static_cast<size_t>(now.weekday % 7) * 3, 3));
  Piece month(now.month >= 1 && now.month <= 12 ? kMonths[now.month - 1] : "???");
  platform::String255 text(weekday);
  text += "-";
  text += Decimal(now.day);
  text += "-";
  text += month;
  text += "-";
  text += Decimal(now.year);
  return text;
}

platform::String255 FormatTime() {
  platform::ClockReading now = platform::ReadClock();
  platform::String255 text(TwoDigits(now.hour));
  text += ":";
  text += TwoDigits(now.minute);
  text += ":";
  text += TwoDigits(now.second);
  return text;
}

void WriteDate(const Messages& messages) {
  Write(messages, "DATE: ", FormatDate(), " ", FormatTime());
}

void WriteElapsed(const Messages& messages, double startTime) {
  // Whole hundredths on both sides, so the fraction can never round up to 100.
  long long elapsed = std::llround(CaptureTime() * 100) - std::llround(startTime * 100);
  // The clock gives only the time of day, so a run past midnight comes out negative: from
  // 23:59:59.50 to 00:00:00.30 is 30 - 8639950 = -8639920, and adding a day of 8640000 leaves 80
  // hundredths. Whole days are lost: 25 hours show as 01:00:00.00.
  if (elapsed < 0) elapsed += kHundredthsPerDay;
  elapsed %= kHundredthsPerDay;
  const int seconds = static_cast<int>(elapsed / 100);
  Write(messages, "ELAPSED: ", TwoDigits(seconds / 3600), ":", TwoDigits(seconds / 60 % 60), ":",
        TwoDigits(seconds % 60), ".", TwoDigits(static_cast<int>(elapsed % 100)));
}

void WriteClosingLine(const Messages& messages, double startTime) {
  Write(messages, " ");
  WriteDate(messages);
  Write(messages, "   ");
  WriteElapsed(messages, startTime);
  EndLine(messages);
}

}  // namespace common
