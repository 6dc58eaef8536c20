#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tally/calendar.h"

namespace tallyboard {

using DateWriter = std::string (*)(const CalendarDate& date);

// One row per kind of period a table can count by, shortest first. Adding
// a kind is a row here and the arithmetic its row names.
struct PeriodKind {
  std::string_view option;  // "days": --days=N asks for a table of them
  int most;                 // N is 1 to this
  // The usage text's words for the option, lines after the first indented
  // by the usage text.
  std::string_view help;
  std::string_view name;       // in the counts for other programs: never renamed
  std::string_view titleLead;  // "BBS Usage Statistics " leads it, the dates follow it
  // A "Logs" column: how many of the period's days had a log read.
  bool countsLogs;
  // The first day of the period that holds `day`.
  CalendarDate (*firstDayOf)(const CalendarDate& day);
  // A row's label, from the period's first day, that day written by
  // `dateText` where the label names it.
  std::string (*label)(const CalendarDate& first, DateWriter dateText);
};

// "12-22", the month and the day of a date as a label shows them.
std::string monthAndDayText(const CalendarDate& date);

inline constexpr auto periodKinds = std::to_array<PeriodKind>({
    {"days", 31,
     "a table of the N days (1 to 31) that end with the day,\n"
     "one row of numbers each, instead of the day's chart",
     "day", "for ", false, [](const CalendarDate& day) { return day; },
     [](const CalendarDate& first, DateWriter dateText) {
       return weekdayName(first) + " " + dateText(first);
     }},
    {"weeks", 53,
     "a table of the N weeks (1 to 53, Monday to Sunday)\n"
     "that end with the one holding the day",
     "week", "by Week, ", true, mondayOf,
     [](const CalendarDate& first, DateWriter dateText) {
       const std::string week = std::to_string(isoWeekOf(first).week);
       return "W" + std::string(2 - week.size(), '0') + week + " " + dateText(first);
     }},
    {"months", 24, "a table of the N months (1 to 24) likewise", "month", "by Month, ", true,
     [](const CalendarDate& day) {
       return CalendarDate{day.year, day.month, 1};
     },
     [](const CalendarDate& first, DateWriter) {
       return monthName(first) + " " + std::to_string(first.year);
     }},
    {"years", 30, "a table of the N years (1 to 30) likewise", "year", "by Year, ", true,
     [](const CalendarDate& day) {
       return CalendarDate{day.year, 1, 1};
     },
     [](const CalendarDate& first, DateWriter) { return std::to_string(first.year); }},
});

// The kind of that name; a name no row has stops the build where it is named.
consteval const PeriodKind& periodKindNamed(std::string_view name) {
  for (const PeriodKind& kind : periodKinds) {
    if (kind.name == name) return kind;
  }
  throw "no period kind has this name";
}

// The day's chart counts one period of this kind: the run's day.
inline constexpr const PeriodKind& dayKind = periodKindNamed("day");

// Whether the day after `day` begins another period.
bool endsPeriod(const PeriodKind& kind, const CalendarDate& day);

// The `count` periods that end with the one holding `day`, oldest first.
// The last one ends at `day`: the days after it have not been yet.
std::vector<CalendarPeriod> periodsEndingWith(const PeriodKind& kind, const CalendarDate& day,
                                              int count);

}  // namespace tallyboard
