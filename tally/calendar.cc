/*
 * Does date arithmetic by turning a date into a count of days, shifting that and turning it back,
 * so month ends and leap years need no cases here. The ISO week builds on the Monday found the
 * same way.
 */
#include "tally/calendar.h"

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

}  // namespace

CalendarDate dayAfter(const CalendarDate& date) {
  return dateOf(daysOf(date) + std::chrono::days(1));
}

CalendarDate dayBefore(const CalendarDate& date) {
  return dateOf(daysOf(date) - std::chrono::days(1));
}

CalendarDate mondayOf(const CalendarDate& date) {
  std::chrono::sys_days days = daysOf(date);
  // The difference of two weekdays wraps to 0 to 6 days, so a Sunday goes back six: 2027-01-03
  // gives 2026-12-28.
  return dateOf(days - (std::chrono::weekday(days) - std::chrono::Monday));
}

IsoWeek isoWeekOf(const CalendarDate& date) {
  CalendarDate thursday = dateOf(daysOf(mondayOf(date)) + std::chrono::days(3));
  std::chrono::sys_days newYear = daysOf({thursday.year, 1, 1});
  int dayOfYear = static_cast<int>((daysOf(thursday) - newYear).count());
  // The Thursday's day is counted from zero: 2027-01-03 has Thursday 2026-12-31, day 364, so 364 /
  // 7 + 1 makes week 53 of 2026.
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
  // The month must be 1 to 12, as it picks the name directly.
  return names[date.month - 1];
}

std::string weekdayName(const CalendarDate& date) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return names[std::chrono::weekday(daysOf(date)).c_encoding()];
}

}  // namespace tallyboard
