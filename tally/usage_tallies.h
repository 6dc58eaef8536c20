#pragma once

#include <cstdint>

namespace tallyboard {

inline constexpr std::int16_t maxTally = 32767;

struct UsageTallies {
  std::int16_t callers = 0;
  std::int16_t carrierDrops = 0;
  std::int16_t doors = 0;
  std::int16_t messages = 0;
  std::int16_t downloads = 0;
  std::int16_t uploads = 0;
  std::int16_t newUsers = 0;

  bool operator==(const UsageTallies&) const = default;
};

// Counters stop at the top instead of wrapping to negative values.
inline void countOne(std::int16_t& counter) {
  if (counter < maxTally) ++counter;
}

}  // namespace tallyboard
