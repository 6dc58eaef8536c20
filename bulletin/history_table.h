#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bulletin/line_maker.h"
#include "platform/date_text.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

struct DayOfHistory {
  CalendarDate date;
  std::optional<UsageTallies> tallies;  // none: the day has no log
};

// The table of several days, oldest first, in code page 437 without line
// ends: a title with the first and last day, the seven column names, a row
// of counts per day ("-" for a day without a log) and the totals of the
// days that had one. No line is wider than 79 columns.
std::vector<std::string> historyLines(const std::vector<DayOfHistory>& days, ChartVariant variant);

}  // namespace tallyboard
