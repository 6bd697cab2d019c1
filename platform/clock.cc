/*
 * Serves readings from the most recently installed clock, or from the host's real-time clock while
 * none is installed. Each ScopedClock saves its predecessor, so nested ones must be destroyed in
 * reverse order.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  ClockReading Now() override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local = {};
    localtime_r(&now.tv_sec, &local);
    ClockReading r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.weekday = local.tm_wday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    // Cut, not rounded, so it stays within 0 to 99: 987,654,321 ns gives 98.
    r.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return r;
  }
};

Clock* installed = nullptr;

}  // namespace

ClockReading ReadClock() {
  static SystemClock system;
  return (installed ? *installed : static_cast<Clock&>(system)).Now();
}

ScopedClock::ScopedClock(Clock& clock) : previous_(installed) { installed = &clock; }

ScopedClock::~ScopedClock() { installed = previous_; }

}  // namespace platform
