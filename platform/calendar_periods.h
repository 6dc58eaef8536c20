#pragma once

#include <string>
#include <vector>

#include "platform/date_text.h"

namespace tallyboard {

// The days from `first` to `last`, both counted.
struct CalendarPeriod {
  CalendarDate first;
  CalendarDate last;

  bool operator==(const CalendarPeriod&) const = default;
};

enum class PeriodLength { day, week, month };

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
CalendarDate mondayOf(const CalendarDate& date);
// "2026-12-21".
std::string isoDateText(const CalendarDate& date);
// "Jan" to "Dec".
std::string monthName(const CalendarDate& date);

// Whether the day after `day` begins another period.
bool endsPeriod(PeriodLength length, const CalendarDate& day);

// The `count` days, ISO weeks or calendar months that end with the one
// holding `day`, oldest first. The last one ends at `day`: the days after
// it have not been yet.
std::vector<CalendarPeriod> periodsEndingWith(PeriodLength length, const CalendarDate& day,
                                              int count);

}  // namespace tallyboard
