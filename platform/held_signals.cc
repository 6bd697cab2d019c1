/*
 * Replaces the handlers of three signals, except ignored ones, with one that notes the first
 * arrival in a variable shared by the whole process, then restores them and raises the noted
 * signal again.
 */
#include "platform/held_signals.h"

#include <csignal>

namespace platform {
namespace {

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t arrivedSignal = 0;

void Note(int signal) {
  if (arrivedSignal == 0) arrivedSignal = signal;
}

}  // namespace

HeldSignals::HeldSignals() {
  arrivedSignal = 0;
  for (int i = 0; i < 3; ++i) {
    sigaction(kHeld[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler == SIG_IGN) continue;
    struct sigaction noting = {};
    noting.sa_handler = Note;
    noting.sa_flags = SA_RESTART;
    sigemptyset(&noting.sa_mask);
    sigaction(kHeld[i], &noting, nullptr);
  }
}

HeldSignals::~HeldSignals() {
  // The old handlers must be back before the raise, or Note would catch the signal again.
  for (int i = 0; i < 3; ++i) sigaction(kHeld[i], &previous_[i], nullptr);
  if (const int signal = arrivedSignal; signal != 0) {
    arrivedSignal = 0;
    std::raise(signal);
  }
}

bool HeldSignals::arrived() const { return arrivedSignal != 0; }

}  // namespace platform
