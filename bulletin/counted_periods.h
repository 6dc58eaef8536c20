#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tally/day_of_history.h"
#include "tally/period_kinds.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

// A row of a table, or an entry of the counts for other programs: the days
// of one period and what their logs held.
struct CountedPeriod {
  CalendarPeriod dates;  // the last period ends at the run's day
  // The period goes on after the run's day, or it holds today, whose log
  // the board is still writing, or a day after it.
  bool soFar = false;
  std::vector<std::string> logNames;  // the logs read, oldest first
  // Why each log of the period that cannot be read cannot; the period
  // counts the logs that were read all the same.
  std::vector<std::string> unreadable;
  std::optional<UsageTallies> tallies;       // the sums of the logs read; none: no log read
  std::vector<std::string> unreadableNames;  // those logs' names, in the same order

  int daysWithLog() const { return static_cast<int>(logNames.size()); }
  // Counted, but without a log that could not be read.
  bool isPartial() const { return tallies && !unreadable.empty(); }
};

// A day among the busiest of a range.
struct RankedDay {
  CalendarDate date;
  std::string logName;
  UsageTallies tallies;
  bool soFar = false;  // today, or after it: its log is not whole yet

  bool operator==(const RankedDay&) const = default;
};

struct CountedPeriods {
  const PeriodKind* kind = &dayKind;
  bool isTable = true;  // false: the one day a run counts, without a total
  std::vector<CountedPeriod> periods;
  // With --top, the busiest days of the periods' range, the busiest first,
  // in place of a row per period; none without it.
  std::optional<std::vector<RankedDay>> busiest;
};

// The `count` busiest of the days that had a log read: by callers, then by
// the sum of the other counts, then the later day first.
std::vector<RankedDay> busiestDays(const std::vector<DayOfHistory>& days, int count,
                                   std::optional<CalendarDate> today = std::nullopt);

// The days, oldest first, summed into the `periods` that cover them; the
// last period ends with the run's day. A period is over only when its last
// day is before `today`, whose log the board is still writing (none: every
// day is over), and the last one only when it is whole too.
CountedPeriods countPeriods(const PeriodKind& kind, const std::vector<CalendarPeriod>& periods,
                            const std::vector<DayOfHistory>& days,
                            std::optional<CalendarDate> today = std::nullopt);

// The sum of the periods that were counted, and how many days with a log
// they hold: none, when no row was counted.
struct CountedTotal {
  UsageTallies tallies;
  int daysWithLog = 0;
};
CountedTotal totalOf(const CountedPeriods& counted);

// The mean per day with a log, in tenths, rounded half up.
Count tenthsPerDay(Count total, int daysWithLog);

}  // namespace tallyboard
