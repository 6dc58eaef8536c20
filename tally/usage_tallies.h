#pragma once

#include <cstdint>

namespace tallyboard {

// Wide enough that no log a disk can hold makes a count wrap: counts are
// exact, and only the day chart's bars stop at their full length.
using Count = std::uint64_t;

struct UsageTallies {
  Count callers = 0;
  Count carrierDrops = 0;
  Count doors = 0;
  Count messages = 0;
  Count downloads = 0;
  Count uploads = 0;
  Count newUsers = 0;

  bool operator==(const UsageTallies&) const = default;
};

}  // namespace tallyboard
