#include "console/pause.h"

#include <algorithm>

namespace tallyboard {

std::int64_t pauseDeadline(std::int64_t startNs) {
  std::int64_t firstTick = (startNs / pcTimerTickNs + 1) * pcTimerTickNs;
  return firstTick + (pauseTicks - 1) * pcTimerTickNs;
}

void pauseForKey(Keyboard& keyboard, Ticker& ticker, const std::function<void()>& afterEachWait) {
  std::int64_t deadline = pauseDeadline(ticker.nowNs());
  int typedBefore = keyboard.pendingKeys();
  for (std::int64_t now = ticker.nowNs(); now < deadline; now = ticker.nowNs()) {
    int pending = keyboard.pendingKeys();
    if (pending > typedBefore) return;
    // While the process was stopped the shell may have read what was typed.
    typedBefore = std::min(typedBefore, pending);
    keyboard.waitForKey(deadline - now);
    afterEachWait();
  }
}

}  // namespace tallyboard
