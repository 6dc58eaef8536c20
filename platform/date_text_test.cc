#include "platform/date_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallyboard {

// Found by GoogleTest beside CalendarDate; this file's own.
static void PrintTo(const CalendarDate& date, std::ostream* out) {
  *out << date.year << "-" << date.month << "-" << date.day;
}

namespace {

struct ParseCase {
  const char* text;
  std::optional<CalendarDate> date;
};

const ParseCase parseCases[] = {
    {"1994-12-21", CalendarDate{1994, 12, 21}},
    {"2000-02-29", CalendarDate{2000, 2, 29}},  // a leap year, though a hundred's
    {"2024-02-29", CalendarDate{2024, 2, 29}},
    {"1900-01-01", CalendarDate{1900, 1, 1}},  // the first and last days a log name can hold
    {"2099-12-31", CalendarDate{2099, 12, 31}},
    {"1899-12-31", std::nullopt},  // outside the years of a log name
    {"2100-01-01", std::nullopt},
    {"1900-02-29", std::nullopt},  // not a leap year: a hundred's, not a four hundred's
    {"2023-02-29", std::nullopt},
    {"2026-04-31", std::nullopt},
    {"2026-00-10", std::nullopt},
    {"2026-13-01", std::nullopt},
    {"2026-01-00", std::nullopt},
    {"2026-01-32", std::nullopt},
    {"2026-1-05", std::nullopt},  // each part has its digits in full
    {"2026-01-5", std::nullopt},
    {"2026-01-050", std::nullopt},
    {"2026/01/05", std::nullopt},
    {"1994-12.21", std::nullopt},  // each separator a dash, not just one of them
    {"1994.12-21", std::nullopt},
    {"12-21-1994", std::nullopt},  // the log's own order is not taken
    {"2026-+1-05", std::nullopt},
    {"2026-01- 5", std::nullopt},
    {"2026-0:-05", std::nullopt},  // ':' is the byte after '9'
    {"2026-01-0:", std::nullopt},
    {"1:00-01-05", std::nullopt},
    {"+026-01-05", std::nullopt},
    {"", std::nullopt},
};

TEST(DateText, ParsesRealDaysInTheYearsOfALogNameAndNothingElse) {
  for (const auto& [text, date] : parseCases) EXPECT_EQ(parseIsoDate(text), date) << text;
}

struct DayCase {
  CalendarDate date;
  const char* text;
  const char* weekday;
  CalendarDate before;
};

const DayCase dayCases[] = {
    {{1994, 12, 21}, "12-21-1994", "Wed", {1994, 12, 20}},
    {{1995, 1, 1}, "01-01-1995", "Sun", {1994, 12, 31}},  // the day before is last year's
    {{2000, 3, 1}, "03-01-2000", "Wed", {2000, 2, 29}},   // after a leap day
    {{1900, 3, 1}, "03-01-1900", "Thu", {1900, 2, 28}},   // after a February with none
    {{2026, 5, 1}, "05-01-2026", "Fri", {2026, 4, 30}},   // after a month of thirty days
    {{2026, 12, 26}, "12-26-2026", "Sat", {2026, 12, 25}},
    {{2026, 12, 28}, "12-28-2026", "Mon", {2026, 12, 27}},
    {{1900, 1, 1}, "01-01-1900", "Mon", {1899, 12, 31}},  // before the first a name can hold
    {{2099, 12, 31}, "12-31-2099", "Thu", {2099, 12, 30}},
};

TEST(DateText, WritesTheLogsOrderNamesTheWeekdayAndFindsTheDayBefore) {
  for (const auto& [date, text, weekday, before] : dayCases) {
    EXPECT_EQ(formatDateText(date), text);
    EXPECT_EQ(weekdayName(date), weekday) << text;
    EXPECT_EQ(dayBefore(date), before) << text;
  }
}

struct YearCase {
  int year;
  bool named;
};

const YearCase yearCases[] = {{1899, false}, {1900, true}, {1999, true},
                              {2000, true},  {2099, true}, {2100, false}};

TEST(DateText, OnlyTheYearsNineteenHundredToTwentyNinetyNineHaveADateText) {
  for (const auto& [year, named] : yearCases) EXPECT_EQ(hasDateText({year, 6, 15}), named) << year;
}

// The calendar's month and day hold a byte: 257 must not pass for 1.
TEST(DateText, AMonthOrDayPastTheCalendarsRangeIsNoRealDay) {
  for (CalendarDate date : {CalendarDate{2026, 257, 1}, CalendarDate{2026, 1, 257},
                            CalendarDate{2026, -255, 1}, CalendarDate{2026, 1, -255}})
    EXPECT_FALSE(isRealDay(date)) << date.month << " " << date.day;
}

}  // namespace
}  // namespace tallyboard
