#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/line_maker.h"
#include "platform/date_text.h"
#include "tally/event_kinds.h"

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

int barBlocks(Count tally);

// The day chart in code page 437, without line ends: the title with the
// day, the scale, then a bar for each kind of event.
std::vector<std::string> chartLines(const UsageTallies& tallies, const CalendarDate& day,
                                    ChartVariant variant);

// A caller reads the chart on a screen of 24 rows, below the clear-screen
// line and above the board's prompt.
inline constexpr std::size_t callerScreenRows = 24;
inline constexpr std::size_t chartLineCount = 4 + 2 * eventKinds.size() + 2;
static_assert(1 + chartLineCount + 1 <= callerScreenRows,
              "one more kind of event makes the day chart taller than a caller's screen: "
              "drop the blank row between bars");
static_assert(widestKindLabel + 1 + maxBarBlocks <= 79,
              "a kind's label this long leaves no room for a full bar within 79 columns");

}  // namespace tallyboard
