/*
 * Groups the tallies of single days into periods, totals them and ranks the busiest days.
 * countPeriods has countPeriod sum the days in each range, then decides whether the range is over;
 * totalOf adds those sums up again, and tenthsPerDay turns a total into a mean. Days without a log
 * read stay out of sums and ranking alike.
 */
#include "bulletin/counted_periods.h"

#include <algorithm>

#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

void add(UsageTallies& sum, const UsageTallies& tallies) {
  for (const EventKind& kind : eventKinds) sum.*kind.field += tallies.*kind.field;
}

CountedPeriod countPeriod(const CalendarPeriod& dates, const std::vector<DayOfHistory>& days) {
  CountedPeriod counted;
  counted.dates = dates;
  UsageTallies sum;
  for (const DayOfHistory& day : days) {
    // Both end dates belong to the period.
    if (day.date < dates.first || dates.last < day.date) continue;
    if (!day.unreadable.empty()) {
      counted.unreadable.push_back(day.unreadable);
      counted.unreadableNames.push_back(day.logName);
    }
    if (!day.tallies) continue;
    counted.logNames.push_back(day.logName);
    add(sum, *day.tallies);
  }
  // Set only when a log was read, so that a period of zero counts differs from one without logs.
  if (!counted.logNames.empty()) counted.tallies = sum;
  return counted;
}

}  // namespace

CountedPeriods countPeriods(const PeriodKind& kind, const std::vector<CalendarPeriod>& periods,
                            const std::vector<DayOfHistory>& days,
                            std::optional<CalendarDate> today) {
  CountedPeriods counted;
  counted.kind = &kind;
  for (const CalendarPeriod& period : periods) {
    counted.periods.push_back(countPeriod(period, days));
    counted.periods.back().soFar = today && !(period.last < *today);
  }
  // The last period may be cut off at the run's day: a week ending on a Saturday stays unfinished
  // even if today is the Monday after.
  if (!counted.periods.empty() && !endsPeriod(kind, counted.periods.back().dates.last))
    counted.periods.back().soFar = true;
  return counted;
}

std::vector<RankedDay> busiestDays(const std::vector<DayOfHistory>& days, int count,
                                   std::optional<CalendarDate> today) {
  std::vector<RankedDay> ranked;
  for (const DayOfHistory& day : days) {
    if (day.tallies)
      ranked.push_back({day.date, day.logName, *day.tallies, today && !(day.date < *today)});
  }
  // Callers are already the first sort key, so they are taken out of the sum again.
  auto others = [](const UsageTallies& tallies) {
    Count sum = 0;
    for (const EventKind& kind : eventKinds) sum += tallies.*kind.field;
    return sum - tallies.callers;
  };
  std::stable_sort(ranked.begin(), ranked.end(), [&](const RankedDay& a, const RankedDay& b) {
    if (a.tallies.callers != b.tallies.callers) return a.tallies.callers > b.tallies.callers;
    if (others(a.tallies) != others(b.tallies)) return others(a.tallies) > others(b.tallies);
    return b.date < a.date;
  });
  if (ranked.size() > static_cast<std::size_t>(count))
    ranked.resize(static_cast<std::size_t>(count));
  return ranked;
}

CountedTotal totalOf(const CountedPeriods& counted) {
  CountedTotal total;
  for (const CountedPeriod& period : counted.periods) {
    if (!period.tallies) continue;
    add(total.tallies, *period.tallies);
    total.daysWithLog += period.daysWithLog();
  }
  return total;
}

Count tenthsPerDay(Count total, int daysWithLog) {
  // 40001 over 2 days: 20000 * 10, plus (1 * 20 + 2) / 4 = 5, gives 200005 tenths. Adding days
  // before the division rounds a half up. The number of days must not be zero.
  const auto days = static_cast<Count>(daysWithLog);
  // Apart, so that no total a table can hold overflows on the way.
  return total / days * 10 + ((total % days) * 20 + days) / (2 * days);
}

}  // namespace tallyboard
