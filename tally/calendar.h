#pragma once

#include <string>

#include "tally/calendar_date.h"

namespace tallyboard {

// The days from `first` to `last`, both counted.
struct CalendarPeriod {
  CalendarDate first;
  CalendarDate last;

  bool operator==(const CalendarPeriod&) const = default;
};

// A week as ISO 8601 counts it: Monday to Sunday, numbered in the year
// that holds its Thursday, so that 2026-12-31 is in week 53 of 2026 and
// 2027-01-04 in week 1 of 2027.
struct IsoWeek {
  int year = 0;
  int week = 0;

  bool operator==(const IsoWeek&) const = default;
};

IsoWeek isoWeekOf(const CalendarDate& date);
CalendarDate dayAfter(const CalendarDate& date);
CalendarDate dayBefore(const CalendarDate& date);
CalendarDate mondayOf(const CalendarDate& date);
// "2026-12-21".
std::string isoDateText(const CalendarDate& date);
// "Jan" to "Dec".
std::string monthName(const CalendarDate& date);
// "Sun" to "Sat".
std::string weekdayName(const CalendarDate& date);

}  // namespace tallyboard
