#include "platform/ticker.h"

#include <time.h>

namespace tallyboard {

std::int64_t SteadyTicker::nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace tallyboard
