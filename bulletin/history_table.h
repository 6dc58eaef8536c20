#pragma once

#include <string>
#include <vector>

#include "bulletin/line_maker.h"
#include "tally/day_of_history.h"

namespace tallyboard {

// The table of several days, oldest first, in code page 437 without line
// ends: a title with the first and last day, a column per kind of event, a
// row of exact counts per day ("-" for a day without a log) and the totals
// of the days that had one. No line is wider than 79 columns: a column
// grows to the widest count in it, and counts too wide for that are a
// Failure.
std::vector<std::string> historyLines(const std::vector<DayOfHistory>& days, ChartVariant variant);

}  // namespace tallyboard
