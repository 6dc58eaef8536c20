#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tally/usage_tallies.h"

namespace tallyboard {

// What a line is tested for: it adds one to the tally when it holds the
// marker, unless it also holds the word that shuts it out. "QWK" is the
// offline mail packet and "REP" its reply: moving those is no download or
// upload of a file.
struct Marker {
  std::string_view text;
  std::string_view unlessLineHolds;
  std::int16_t UsageTallies::*tally;
};

inline constexpr std::array<Marker, 8> markerTable = {{
    {"++", "", &UsageTallies::callers},
    {" Hung up", "", &UsageTallies::carrierDrops},
    {"X-", "", &UsageTallies::doors},
    {"P+", "", &UsageTallies::messages},
    {"E+", "", &UsageTallies::messages},
    {"D-", "QWK", &UsageTallies::downloads},
    {"U+", "REP", &UsageTallies::uploads},
    {"N+", "", &UsageTallies::newUsers},
}};

}  // namespace tallyboard
