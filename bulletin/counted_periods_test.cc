/*
 * Checks the summing of days into periods, when a period counts as over, and the rounding of the
 * mean. The days are built by hand, and the periods come from periodsEndingWith, given the run's
 * day and how many to make.
 */
#include "bulletin/counted_periods.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

// The other counts keep their defaults, so comparing whole tallies also catches a change in one of
// those.
UsageTallies callers(Count n) {
  UsageTallies tallies;
  tallies.callers = n;
  return tallies;
}

// Tallies with an empty reason stand for a log that was read.
DayOfHistory logged(CalendarDate date, Count n) { return {date, "log", callers(n), ""}; }

TEST(CountedPeriods, AWeekSumsItsDaysAndAWeekWithAnUnreadableLogCountsItsReadableOnes) {
  const std::vector<DayOfHistory> days = {
      logged({2026, 12, 20}, 1),                                        // Sunday of week 51
      logged({2026, 12, 21}, 2),                                        // Monday of week 52
      {{2026, 12, 22}, "", std::nullopt, ""},                           // no log
      logged({2026, 12, 27}, 40000),                                    // Sunday of week 52
      logged({2026, 12, 28}, 5),                                        // week 53
      {{2026, 12, 29}, "122926.LOG", std::nullopt, "Cannot read it"}};  // week 53
  // Weeks run from Monday to Sunday: 14 to 20, 21 to 27 and, cut off at the run's day, 28 to 29
  // December.
  auto weeks = periodsEndingWith(periodKindNamed("week"), {2026, 12, 29}, 3);
  CountedPeriods counted = countPeriods(periodKindNamed("week"), weeks, days);
  ASSERT_EQ(counted.periods.size(), 3u);
  EXPECT_EQ(counted.periods[0].tallies, callers(1));
  EXPECT_EQ(counted.periods[1].tallies, callers(40002));
  // The 22nd has neither tallies nor a reason, so it adds no day and does not make the week
  // partial.
  EXPECT_EQ(counted.periods[1].daysWithLog(), 2);
  EXPECT_FALSE(counted.periods[1].soFar);
  EXPECT_FALSE(counted.periods[1].isPartial());
  EXPECT_EQ(counted.periods[2].tallies, callers(5));
  EXPECT_EQ(counted.periods[2].daysWithLog(), 1);
  EXPECT_TRUE(counted.periods[2].isPartial());
  EXPECT_EQ(counted.periods[2].unreadable, std::vector<std::string>{"Cannot read it"});
  EXPECT_EQ(counted.periods[2].unreadableNames, std::vector<std::string>{"122926.LOG"});
  // No today is given, yet the week stops on the 29th, short of its Sunday.
  EXPECT_TRUE(counted.periods[2].soFar);
  CountedTotal total = totalOf(counted);
  // 1 + 40002 + 5 callers, over 1 + 2 + 1 days.
  EXPECT_EQ(total.tallies, callers(40008));
  EXPECT_EQ(total.daysWithLog, 4);
}

// Which rows are over: only those whose last day is before today, and the
// last row only when its period ends with the run's day.
TEST(CountedPeriods, APeriodIsOverOnlyWhenItsLastDayIsBeforeToday) {
  struct Case {
    const PeriodKind& kind;
    CalendarDate runDay;
    std::optional<CalendarDate> today;
    // One flag per period, oldest first; the size also sets how many periods are made.
    std::vector<bool> soFar;
  };
  // In the fifth case today is 1 January and the run's day the 2nd, so 31 December alone is over.
  // In the eighth the week stops on Saturday the 2nd and is unfinished although today is later.
  const Case cases[] = {
      {periodKindNamed("day"), {2026, 12, 31}, std::nullopt, {false, false, false}},
      {periodKindNamed("day"), {2026, 12, 31}, CalendarDate{2027, 1, 1}, {false, false, false}},
      {periodKindNamed("day"), {2026, 12, 31}, CalendarDate{2026, 12, 31}, {false, false, true}},
      {periodKindNamed("day"), {2027, 1, 2}, CalendarDate{2026, 12, 31}, {true, true, true}},
      {periodKindNamed("day"), {2027, 1, 2}, CalendarDate{2027, 1, 1}, {false, true, true}},
      {periodKindNamed("week"), {2027, 1, 3}, CalendarDate{2026, 12, 31}, {false, true}},
      {periodKindNamed("week"), {2027, 1, 3}, CalendarDate{2027, 1, 4}, {false, false}},
      {periodKindNamed("week"), {2027, 1, 2}, CalendarDate{2027, 1, 4}, {false, true}},
      {periodKindNamed("month"), {2026, 12, 31}, CalendarDate{2026, 12, 31}, {false, true}},
  };
  for (const Case& c : cases) {
    const auto periods = periodsEndingWith(c.kind, c.runDay, static_cast<int>(c.soFar.size()));
    const CountedPeriods counted = countPeriods(c.kind, periods, {logged(c.runDay, 1)}, c.today);
    std::vector<bool> soFar;
    for (const CountedPeriod& period : counted.periods) soFar.push_back(period.soFar);
    EXPECT_EQ(soFar, c.soFar) << c.kind.name << " to " << isoDateText(c.runDay);
  }
}

TEST(CountedPeriods, TheMeanPerDayIsRoundedHalfUpToTenths) {
  // 1 over 4 is 2.5 tenths and gives 3, the half going up; 1 over 3 is rounded down and 2 over 3
  // up.
  const std::tuple<Count, int, Count> cases[] = {{0, 1, 0},
                                                 {3, 4, 8},
                                                 {1, 4, 3},
                                                 {1, 3, 3},
                                                 {2, 3, 7},
                                                 {40001, 2, 200005},
                                                 {1015777, 31, 327670},
                                                 {1000000000000, 7, 1428571428571}};
  for (const auto& [total, days, tenths] : cases)
    EXPECT_EQ(tenthsPerDay(total, days), tenths) << total << " over " << days;
}

}  // namespace
}  // namespace tallyboard
