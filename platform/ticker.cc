#include "platform/ticker.h"

#include <time.h>

namespace tallyboard {

std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * nsPerSecond + now.tv_nsec;
}

// Time spent stopped by Ctrl-Z does not count: a pause goes on where it was.
std::int64_t SteadyTicker::nowNs() { return monotonicNs() - jobs_.stoppedNs(); }

}  // namespace tallyboard
