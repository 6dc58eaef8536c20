#include "platform/ticker.h"

#include <time.h>

#include "platform/exit_cleanup.h"

namespace tallyboard {

std::int64_t SteadyTicker::nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Time spent stopped by Ctrl-Z does not count: a pause goes on where it was.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec -
         exitCleanup::stoppedNs();
}

}  // namespace tallyboard
