#include "console/pause.h"

namespace tallyboard {

std::int64_t pauseDeadline(std::int64_t startNs) {
  std::int64_t firstTick = (startNs / pcTimerTickNs + 1) * pcTimerTickNs;
  return firstTick + (pauseTicks - 1) * pcTimerTickNs;
}

void pauseForKey(Keyboard& keyboard, Ticker& ticker) {
  std::int64_t deadline = pauseDeadline(ticker.nowNs());
  int typedBefore = keyboard.pendingKeys();
  for (std::int64_t now = ticker.nowNs(); now < deadline; now = ticker.nowNs()) {
    if (keyboard.pendingKeys() > typedBefore) return;
    keyboard.waitForKey(deadline - now);
  }
}

}  // namespace tallyboard
