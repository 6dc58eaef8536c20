/*
 * Stepping a date converts it to a chrono day count, adds or subtracts days there and converts
 * back, so month lengths and leap years need no code here. Lists of periods are built from the
 * newest backwards, each one ending on the day before the next begins. No state is kept between
 * calls.
 */
#include "platform/calendar_periods.h"

#include <chrono>
#include <cstdio>

namespace tallyboard {
namespace {

std::chrono::sys_days daysOf(const CalendarDate& date) {
  return std::chrono::year_month_day{std::chrono::year(date.year),
                                     std::chrono::month(static_cast<unsigned>(date.month)),
                                     std::chrono::day(static_cast<unsigned>(date.day))};
}

CalendarDate dateOf(std::chrono::sys_days days) {
  std::chrono::year_month_day date{days};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// Reads just `period.first`: the result ends on the day before it and reaches back to that day's
// Monday, to the 1st of its month, or no further.
CalendarPeriod periodBefore(PeriodLength length, const CalendarPeriod& period) {
  CalendarDate last = dayBefore(period.first);
  switch (length) {
    case PeriodLength::week:
      return {mondayOf(last), last};
    case PeriodLength::month:
      return {{last.year, last.month, 1}, last};
    case PeriodLength::day:
      break;
  }
  return {last, last};
}

}  // namespace

CalendarDate dayAfter(const CalendarDate& date) {
  return dateOf(daysOf(date) + std::chrono::days(1));
}

CalendarDate mondayOf(const CalendarDate& date) {
  std::chrono::sys_days days = daysOf(date);
  // Weekday subtraction in chrono gives 0 to 6 days, so a Sunday goes back 6 and a Monday stays.
  return dateOf(days - (std::chrono::weekday(days) - std::chrono::Monday));
}

IsoWeek isoWeekOf(const CalendarDate& date) {
  // For 2027-01-03 the Thursday is 2026-12-31, day 364 counted from 0, and 364 / 7 + 1 makes week
  // 53 of 2026.
  CalendarDate thursday = dateOf(daysOf(mondayOf(date)) + std::chrono::days(3));
  std::chrono::sys_days newYear = daysOf({thursday.year, 1, 1});
  int dayOfYear = static_cast<int>((daysOf(thursday) - newYear).count());
  return {thursday.year, dayOfYear / 7 + 1};
}

std::string isoDateText(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string monthName(const CalendarDate& date) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month must be 1 to 12, as it indexes the table directly.
  return names[date.month - 1];
}

bool endsPeriod(PeriodLength length, const CalendarDate& day) {
  CalendarDate next = dayAfter(day);
  switch (length) {
    case PeriodLength::week:
      return mondayOf(next) == next;
    case PeriodLength::month:
      return next.day == 1;
    case PeriodLength::day:
      break;
  }
  return true;
}

std::vector<CalendarPeriod> periodsEndingWith(PeriodLength length, const CalendarDate& day,
                                              int count) {
  std::vector<CalendarPeriod> periods(static_cast<std::size_t>(count));
  // Seeded with the day after `day`, so the newest period ends at `day` itself: for weeks and
  // 2027-01-05 it is 01-04 to 01-05, and the one before it ends on 01-03.
  CalendarPeriod period = periodBefore(length, {dayAfter(day), dayAfter(day)});
  for (auto place = periods.rbegin(); place != periods.rend(); ++place) {
    *place = period;
    if (place + 1 != periods.rend()) period = periodBefore(length, period);
  }
  return periods;
}

}  // namespace tallyboard
