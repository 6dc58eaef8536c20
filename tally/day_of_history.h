#pragma once

#include <optional>
#include <string>

#include "tally/calendar_date.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

// One day of a range: what its log held, if it had one that could be read.
struct DayOfHistory {
  CalendarDate date;
  std::string logName;                  // the name found on disk; empty: no log
  std::optional<UsageTallies> tallies;  // none: no log, or one that cannot be read
  std::string unreadable;               // why the log found cannot be read; empty if it can
};

}  // namespace tallyboard
