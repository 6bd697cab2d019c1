// The system clock: local date with weekday, and the time of day with hundredths.
#pragma once

namespace platform {

/// One reading of the clock, in local time.
struct ClockReading {
  int year = 0;
  int month = 0;    // 1 to 12
  int day = 0;      // 1 to 31
  int weekday = 0;  // 0 for Sunday to 6 for Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

/// A source of clock readings, replaceable in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  /// The local date and time now.
  virtual ClockReading Now() = 0;
};

/// Reads the installed clock (the system clock unless a test installed another).
ClockReading ReadClock();

/// Installs a clock for the lifetime of this object, restoring the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform
