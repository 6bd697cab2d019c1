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

Piece Decimal(long long value) {
  Piece text;
  if (value < 0) {
    text.Append('-');
    value = -value;
  }
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) text.Append(digits[--n]);
  return text;
}

platform::ShortString<2> TwoDigits(int value) {
  platform::ShortString<2> field;
  if (value < 10) field.Append('0');
  field.Append(Decimal(value).view());
  return field;
}

}  // namespace

double CaptureTime() {
  platform::ClockReading now = platform::ReadClock();
  return ((now.hour * 3600.0 + now.minute * 60.0) + now.second) + now.hundredths / 100.0;
}

platform::String255 FormatDate() {
  platform::ClockReading now = platform::ReadClock();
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

double WholeQuotient(double x, double y) { return std::trunc(x / (y == 0 ? 1 : y)); }

double WholeRemainder(double x, double y) { return std::trunc(x - WholeQuotient(x, y) * y); }

void WriteElapsed(const Messages& messages, double startTime) {
  // Whole hundredths on both sides, so the fraction can never round up to 100.
  long long elapsed = std::llround(CaptureTime() * 100) - std::llround(startTime * 100);
  if (elapsed < 0) elapsed += kHundredthsPerDay;
  elapsed %= kHundredthsPerDay;
  double whole = static_cast<double>(elapsed / 100);
  double hundredths = static_cast<double>(elapsed % 100);
  double hours = WholeQuotient(whole, 3600);
  double rest = WholeRemainder(whole, 3600);
  double minutes = WholeQuotient(rest, 60);
  double seconds = WholeRemainder(rest, 60);

  Write(messages, "ELAPSED: ");
  const double fields[] = {hours, minutes, seconds, hundredths};
  const std::string_view separators[] = {":", ":", ".", ""};
  for (int i = 0; i < 4; ++i) {
    Write(messages, Decimal(static_cast<long long>(WholeQuotient(fields[i], 10))),
          Decimal(static_cast<long long>(WholeRemainder(fields[i], 10))), separators[i]);
  }
}

void WriteClosingLine(const Messages& messages, double startTime) {
  Write(messages, " ");
  WriteDate(messages);
  Write(messages, "   ");
  WriteElapsed(messages, startTime);
  EndLine(messages);
}

}  // namespace common
