#include "bulletin/counted_periods.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

UsageTallies callers(Count n) {
  UsageTallies tallies;
  tallies.callers = n;
  return tallies;
}

DayOfHistory logged(CalendarDate date, Count n) { return {date, "log", callers(n), ""}; }

TEST(CountedPeriods, AWeekSumsItsDaysAndAWeekWithAnUnreadableLogIsNotCounted) {
  const std::vector<DayOfHistory> days = {
      logged({2026, 12, 20}, 1),                                        // Sunday of week 51
      logged({2026, 12, 21}, 2),                                        // Monday of week 52
      {{2026, 12, 22}, "", std::nullopt, ""},                           // no log
      logged({2026, 12, 27}, 40000),                                    // Sunday of week 52
      logged({2026, 12, 28}, 5),                                        // week 53
      {{2026, 12, 29}, "122926.LOG", std::nullopt, "Cannot read it"}};  // week 53
  auto weeks = periodsEndingWith(periodKindNamed("week"), {2026, 12, 29}, 3);
  CountedPeriods counted = countPeriods(periodKindNamed("week"), weeks, days);
  ASSERT_EQ(counted.periods.size(), 3u);
  EXPECT_EQ(counted.periods[0].tallies, callers(1));
  EXPECT_EQ(counted.periods[1].tallies, callers(40002));
  EXPECT_EQ(counted.periods[1].daysWithLog(), 2);
  EXPECT_FALSE(counted.periods[1].soFar);
  EXPECT_EQ(counted.periods[2].tallies, std::nullopt);
  EXPECT_EQ(counted.periods[2].unreadable, std::vector<std::string>{"Cannot read it"});
  EXPECT_TRUE(counted.periods[2].soFar);
  CountedTotal total = totalOf(counted);
  EXPECT_EQ(total.tallies, callers(40003));
  EXPECT_EQ(total.daysWithLog, 3);
}

TEST(CountedPeriods, TheMeanPerDayIsRoundedHalfUpToTenths) {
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
