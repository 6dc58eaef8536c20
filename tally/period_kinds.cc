/*
 * Divides the calendar into periods using only the kind's firstDayOf: a period ends where the next
 * day begins another.
 */
#include "tally/period_kinds.h"

#include <cstdio>

namespace tallyboard {
namespace {

CalendarPeriod periodBefore(const PeriodKind& kind, const CalendarPeriod& period) {
  const CalendarDate last = dayBefore(period.first);
  return {kind.firstDayOf(last), last};
}

}  // namespace

std::string monthAndDayText(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d", date.month, date.day);
  return text;
}

bool endsPeriod(const PeriodKind& kind, const CalendarDate& day) {
  const CalendarDate next = dayAfter(day);
  return kind.firstDayOf(next) == next;
}

std::vector<CalendarPeriod> periodsEndingWith(const PeriodKind& kind, const CalendarDate& day,
                                              int count) {
  std::vector<CalendarPeriod> periods(static_cast<std::size_t>(count));
  // The newest period stops at the given day, even if its kind would run on.
  CalendarPeriod period{kind.firstDayOf(day), day};
  // Filled from the back, so the oldest period comes first; a count of 0 gives an empty list.
  for (auto place = periods.rbegin(); place != periods.rend(); ++place) {
    *place = period;
    // No period is worked out beyond the oldest one asked for.
    if (place + 1 != periods.rend()) period = periodBefore(kind, period);
  }
  return periods;
}

}  // namespace tallyboard
