/*
 * Checks the arithmetic behind the period tables against dates worked out by hand. One table of
 * cases drives periodsEndingWith across the kinds, a longer run of months checks that neighbours
 * meet, and endsPeriod is tried on both sides of a boundary. Kinds are looked up by name at
 * compile time, so a misspelt one fails the build.
 */
#include "tally/period_kinds.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

struct PeriodsCase {
  // Refers to the row in periodKinds itself, which lives as long as the program.
  const PeriodKind& kind;
  CalendarDate day;
  int count;
  std::vector<CalendarPeriod> periods;
};

// 2027-01-05 is a Tuesday, so its week starts on the 4th and is cut to two days, while the week
// before stays whole across the new year. February 1900 has 28 days: a century year not divisible
// by 400 is no leap year.
const PeriodsCase periodsCases[] = {
    {periodKindNamed("day"),
     {2027, 1, 1},
     2,
     {{{2026, 12, 31}, {2026, 12, 31}}, {{2027, 1, 1}, {2027, 1, 1}}}},
    {periodKindNamed("week"),
     {2027, 1, 5},
     2,
     {{{2026, 12, 28}, {2027, 1, 3}}, {{2027, 1, 4}, {2027, 1, 5}}}},
    {periodKindNamed("week"), {2026, 12, 20}, 1, {{{2026, 12, 14}, {2026, 12, 20}}}},
    {periodKindNamed("month"),
     {2024, 3, 10},
     3,
     {{{2024, 1, 1}, {2024, 1, 31}}, {{2024, 2, 1}, {2024, 2, 29}}, {{2024, 3, 1}, {2024, 3, 10}}}},
    {periodKindNamed("month"),
     {1900, 3, 1},
     2,
     {{{1900, 2, 1}, {1900, 2, 28}}, {{1900, 3, 1}, {1900, 3, 1}}}},
    {periodKindNamed("year"),
     {2024, 12, 31},
     2,
     {{{2023, 1, 1}, {2023, 12, 31}}, {{2024, 1, 1}, {2024, 12, 31}}}},
    {periodKindNamed("month"),
     {2027, 1, 31},
     2,
     {{{2026, 12, 1}, {2026, 12, 31}}, {{2027, 1, 1}, {2027, 1, 31}}}},
};

TEST(PeriodKinds, ThePeriodsEndWithTheOneThatHoldsTheDayCutAtThatDay) {
  for (const auto& [kind, day, count, periods] : periodsCases)
    EXPECT_EQ(periodsEndingWith(kind, day, count), periods) << isoDateText(day);
}

TEST(PeriodKinds, AMonthOfThirteenGoesBackAYearAcrossALeapFebruary) {
  auto months = periodsEndingWith(periodKindNamed("month"), {2024, 3, 10}, 13);
  // Stops here on a wrong size, since the index below would overrun a shorter vector.
  ASSERT_EQ(months.size(), 13u);
  EXPECT_EQ(months.front(), (CalendarPeriod{{2023, 3, 1}, {2023, 3, 31}}));
  // Oldest first, index 0 is March 2023 and 12 is March 2024, so 11 is February.
  EXPECT_EQ(months[11], (CalendarPeriod{{2024, 2, 1}, {2024, 2, 29}}));
  // No gap or overlap between neighbours.
  for (std::size_t i = 1; i < months.size(); ++i)
    EXPECT_EQ(dayAfter(months[i - 1].last), months[i].first);
}

TEST(PeriodKinds, APeriodEndsOnItsLastDay) {
  // A Sunday, a Monday and a Saturday.
  const std::pair<CalendarDate, bool> weekEnds[] = {
      {{2027, 1, 3}, true}, {{2027, 1, 4}, false}, {{2026, 12, 26}, false}};
  for (const auto& [day, ends] : weekEnds)
    EXPECT_EQ(endsPeriod(periodKindNamed("week"), day), ends);
  // The 28th ends February in 2023 but not in 2024, where the 29th follows.
  const std::pair<CalendarDate, bool> monthEnds[] = {
      {{2024, 2, 29}, true}, {{2023, 2, 28}, true}, {{2024, 2, 28}, false}, {{2026, 12, 31}, true}};
  for (const auto& [day, ends] : monthEnds)
    EXPECT_EQ(endsPeriod(periodKindNamed("month"), day), ends);
  EXPECT_TRUE(endsPeriod(periodKindNamed("day"), {2024, 2, 28}));
  EXPECT_TRUE(endsPeriod(periodKindNamed("year"), {2024, 12, 31}));
  EXPECT_FALSE(endsPeriod(periodKindNamed("year"), {2024, 12, 30}));
}

}  // namespace
}  // namespace tallyboard
