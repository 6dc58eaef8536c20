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

class SteadyTicker : public Ticker {
 public:
  std::int64_t nowNs() override;
};

}  // namespace tallyboard
