#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulletin/line_maker.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

inline constexpr int maxBarBlocks = 67;
inline constexpr std::string_view bulletinCreditText =
    "     Drawn by tallyboard from the day's activity log; a utility for sysops";
static_assert(bulletinCreditText.size() == 74);

inline constexpr std::string_view ansiRed = "\x1b[1;31;40m";
inline constexpr std::string_view ansiWhite = "\x1b[1;37;40m";
inline constexpr std::string_view ansiGray = "\x1b[1;30;40m";
inline constexpr std::string_view ansiYellow = "\x1b[1;33;40m";
inline constexpr std::string_view ansiCyan = "\x1b[1;36;40m";
inline constexpr std::string_view ansiNormal = "\x1b[0;37;40m";

using TallyField = std::int16_t UsageTallies::*;

// The seven rows in their fixed order: each label (8 characters) and its tally.
inline constexpr std::pair<std::string_view, TallyField> chartRows[] = {
    {"Callers ", &UsageTallies::callers},   {"C-Drops ", &UsageTallies::carrierDrops},
    {"Doors   ", &UsageTallies::doors},     {"Messages", &UsageTallies::messages},
    {"DNLoads ", &UsageTallies::downloads}, {"UPLoads ", &UsageTallies::uploads},
    {"New User", &UsageTallies::newUsers},
};

int barBlocks(std::int16_t tally);

// The 20 chart lines in code page 437, without line ends.
std::vector<std::string> chartLines(const UsageTallies& tallies, std::string_view dateText,
                                    ChartVariant variant);

}  // namespace tallyboard
