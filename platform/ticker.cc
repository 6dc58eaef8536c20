#include "platform/ticker.h"

#include <time.h>

#include <cerrno>

namespace tallyboard {

std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * nsPerSecond + now.tv_nsec;
}

timespec timespecOf(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / nsPerSecond), static_cast<long>(ns % nsPerSecond)};
}

void Ticker::sleepNs(std::int64_t ns) {
  timespec wait = timespecOf(ns);
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Time spent stopped by Ctrl-Z does not count: a pause goes on where it was.
std::int64_t SteadyTicker::nowNs() { return monotonicNs() - jobs_.stoppedNs(); }

}  // namespace tallyboard
