// The closing line's pieces: the date and time now, and the time elapsed since the run
// began, as in " DATE: Fri-17-February-1995 14:03:07   ELAPSED: 00:00:02.35".
#pragma once

#include "common/messages.h"
#include "platform/short_string.h"

namespace common {

/// The time of day now: seconds since midnight with hundredths.
double CaptureTime();

/// Today as "Fri-17-February-1995".
platform::String255 FormatDate();

/// Now as "09:05:07".
platform::String255 FormatTime();

/// Writes "DATE: ", the date, a blank and the time, without ending the line.
void WriteDate(const Messages& messages);

/// Writes "ELAPSED: " and the time since start as hh:mm:ss.hh, without ending the line.
/// The time is counted in whole hundredths; past midnight it wraps by one day.
void WriteElapsed(const Messages& messages, double startTime);

/// Writes the closing line: a blank, the date, three blanks, the elapsed time, line end.
void WriteClosingLine(const Messages& messages, double startTime);

}  // namespace common
