/*
 * Checks the date arithmetic mostly from tables, with dates picked at turns of the year, at the
 * ends of leap and common Februaries, and on Sundays and Mondays. The expected dates are written
 * out rather than computed, so the functions are not measured against themselves. `isoDateText`
 * labels the failures of the table tests and has its own test at the end.
 */
#include "platform/calendar_periods.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

struct WeekCase {
  CalendarDate day;
  IsoWeek week;
  CalendarDate monday;
};

// The turns of the year where the ISO week differs from the calendar year,
// and a Sunday, which ends its week.
const WeekCase weekCases[] = {
    {{2026, 1, 1}, {2026, 1}, {2025, 12, 29}},    {{2026, 12, 27}, {2026, 52}, {2026, 12, 21}},
    {{2026, 12, 28}, {2026, 53}, {2026, 12, 28}}, {{2026, 12, 31}, {2026, 53}, {2026, 12, 28}},
    {{2027, 1, 3}, {2026, 53}, {2026, 12, 28}},   {{2027, 1, 4}, {2027, 1}, {2027, 1, 4}},
    {{2024, 12, 30}, {2025, 1}, {2024, 12, 30}},  {{2021, 1, 3}, {2020, 53}, {2020, 12, 28}},
    {{2000, 2, 29}, {2000, 9}, {2000, 2, 28}},    {{1900, 1, 1}, {1900, 1}, {1900, 1, 1}},
};

// Worked for 2021-01-03, a Sunday: its Monday is 2020-12-28 and its Thursday 2020-12-31, day 365
// counted from 0 in a leap year, and 365 / 7 + 1 is 53.
TEST(CalendarPeriods, IsoWeeksBeginOnMondayAndBelongToTheYearOfTheirThursday) {
  for (const auto& [day, week, monday] : weekCases) {
    EXPECT_EQ(isoWeekOf(day), week) << isoDateText(day);
    EXPECT_EQ(mondayOf(day), monday) << isoDateText(day);
  }
}

struct PeriodsCase {
  PeriodLength length;
  CalendarDate day;
  int count;
  std::vector<CalendarPeriod> periods;
};

// The last period of a row stops at `day`, the earlier ones are whole. 1900 is divisible by 100
// but not by 400, so its February has 28 days, unlike that of 2024.
const PeriodsCase periodsCases[] = {
    {PeriodLength::day,
     {2027, 1, 1},
     2,
     {{{2026, 12, 31}, {2026, 12, 31}}, {{2027, 1, 1}, {2027, 1, 1}}}},
    {PeriodLength::week,
     {2027, 1, 5},
     2,
     {{{2026, 12, 28}, {2027, 1, 3}}, {{2027, 1, 4}, {2027, 1, 5}}}},
    {PeriodLength::week, {2026, 12, 20}, 1, {{{2026, 12, 14}, {2026, 12, 20}}}},
    {PeriodLength::month,
     {2024, 3, 10},
     3,
     {{{2024, 1, 1}, {2024, 1, 31}}, {{2024, 2, 1}, {2024, 2, 29}}, {{2024, 3, 1}, {2024, 3, 10}}}},
    {PeriodLength::month,
     {1900, 3, 1},
     2,
     {{{1900, 2, 1}, {1900, 2, 28}}, {{1900, 3, 1}, {1900, 3, 1}}}},
    {PeriodLength::month,
     {2027, 1, 31},
     2,
     {{{2026, 12, 1}, {2026, 12, 31}}, {{2027, 1, 1}, {2027, 1, 31}}}},
};

TEST(CalendarPeriods, ThePeriodsEndWithTheOneThatHoldsTheDayCutAtThatDay) {
  for (const auto& [length, day, count, periods] : periodsCases)
    EXPECT_EQ(periodsEndingWith(length, day, count), periods) << isoDateText(day);
}

// Thirteen months reach the same month a year earlier: index 0 is March 2023, 11 is February 2024
// and 12 is March 2024, cut at the 10th.
TEST(CalendarPeriods, AMonthOfThirteenGoesBackAYearAcrossALeapFebruary) {
  auto months = periodsEndingWith(PeriodLength::month, {2024, 3, 10}, 13);
  ASSERT_EQ(months.size(), 13u);
  EXPECT_EQ(months.front(), (CalendarPeriod{{2023, 3, 1}, {2023, 3, 31}}));
  EXPECT_EQ(months[11], (CalendarPeriod{{2024, 2, 1}, {2024, 2, 29}}));
  // Neighbouring periods leave no gap and do not overlap.
  for (std::size_t i = 1; i < months.size(); ++i)
    EXPECT_EQ(dayAfter(months[i - 1].last), months[i].first);
}

TEST(CalendarPeriods, APeriodEndsOnItsLastDay) {
  // A Sunday, a Monday and a Saturday: of these the Sunday alone ends a week.
  const std::pair<CalendarDate, bool> weekEnds[] = {
      {{2027, 1, 3}, true}, {{2027, 1, 4}, false}, {{2026, 12, 26}, false}};
  for (const auto& [day, ends] : weekEnds) EXPECT_EQ(endsPeriod(PeriodLength::week, day), ends);
  // 28 February ends its month in 2023 but not in the leap year 2024.
  const std::pair<CalendarDate, bool> monthEnds[] = {
      {{2024, 2, 29}, true}, {{2023, 2, 28}, true}, {{2024, 2, 28}, false}, {{2026, 12, 31}, true}};
  for (const auto& [day, ends] : monthEnds) EXPECT_EQ(endsPeriod(PeriodLength::month, day), ends);
  EXPECT_TRUE(endsPeriod(PeriodLength::day, {2024, 2, 28}));
}

TEST(CalendarPeriods, NamesAndIsoDates) {
  EXPECT_EQ(isoDateText({2026, 12, 21}), "2026-12-21");
  EXPECT_EQ(isoDateText({1900, 1, 2}), "1900-01-02");
  EXPECT_EQ(monthName({2026, 12, 1}), "Dec");
  EXPECT_EQ(monthName({2026, 1, 1}), "Jan");
}

}  // namespace
}  // namespace tallyboard
