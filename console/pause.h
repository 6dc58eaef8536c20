#pragma once

#include <cstdint>
#include <functional>

#include "console/keyboard.h"
#include "platform/ticker.h"

namespace tallyboard {

// One tick of the PC timer: 65536 cycles of its 1.193182 MHz clock.
inline constexpr std::int64_t pcTimerTickNs = 65536LL * 1000000000LL / 1193182LL;
// A second as programs on the PC counted it: the timer ticks 18.2 times a
// second, and they waited for 18 whole ticks.
inline constexpr int pauseTicks = 18;

// The pause ends on the 18th tick, counting the first tick after it began:
// between 17 and 18 ticks after it began, 0.93 to 0.99 seconds.
std::int64_t pauseDeadline(std::int64_t startNs);

// About a second; a key pressed meanwhile ends it at once. Keys typed before
// it began do not count. `afterEachWait` runs whenever the wait is broken
// off, by a key or by a signal.
void pauseForKey(
    Keyboard& keyboard, Ticker& ticker, const std::function<void()>& afterEachWait = [] {});

}  // namespace tallyboard
