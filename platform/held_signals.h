// The signals a person or the system sends to end a run (SIGINT, SIGTERM, SIGHUP), held
// while a step runs that must be finished or undone before the run may end.
#pragma once

#include <signal.h>

namespace platform {

/// Holds SIGINT, SIGTERM and SIGHUP from its making to its end: one that arrives
/// meanwhile is noted and takes effect at the end, as it would have (an ignored one
/// stays ignored). Only one may exist at a time.
class HeldSignals {
 public:
  HeldSignals();
  /// Lets the noted signal take effect.
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  /// True once one of the signals has arrived: the step should stop where it can be
  /// undone.
  bool arrived() const;

 private:
  struct sigaction previous_[3];
};

}  // namespace platform
