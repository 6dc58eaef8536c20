#pragma once

#include <time.h>

#include <cstdint>

#include "platform/job_control.h"

namespace tallyboard {

// Monotonic time for frame pacing and the pause, unaffected by date changes
// and standing still while the process is stopped.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual std::int64_t nowNs() = 0;
  // Lets `ns` of this time pass.
  virtual void sleepNs(std::int64_t ns);
};

inline constexpr std::int64_t nsPerSecond = 1000000000;
inline constexpr std::int64_t nsPerMs = 1000000;

// A span in nanoseconds as nanosleep and ppoll take it.
timespec timespecOf(std::int64_t ns);

// CLOCK_MONOTONIC in nanoseconds; safe in a signal handler.
std::int64_t monotonicNs();

// The monotonic clock less the time the process was stopped.
class SteadyTicker : public Ticker {
 public:
  explicit SteadyTicker(JobControl& jobs) : jobs_(jobs) {}
  std::int64_t nowNs() override;

 private:
  JobControl& jobs_;
};

}  // namespace tallyboard
