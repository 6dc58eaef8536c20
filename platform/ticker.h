#pragma once

#include <cstdint>

namespace tallyboard {

// Monotonic time for frame pacing and the pause, unaffected by date changes
// and standing still while the process is stopped.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual std::int64_t nowNs() = 0;
};

// CLOCK_MONOTONIC in nanoseconds; safe in a signal handler.
std::int64_t monotonicNs();

class SteadyTicker : public Ticker {
 public:
  std::int64_t nowNs() override;
};

}  // namespace tallyboard
