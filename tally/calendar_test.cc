#include "tally/calendar.h"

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

TEST(Calendar, IsoWeeksBeginOnMondayAndBelongToTheYearOfTheirThursday) {
  for (const auto& [day, week, monday] : weekCases) {
    EXPECT_EQ(isoWeekOf(day), week) << isoDateText(day);
    EXPECT_EQ(mondayOf(day), monday) << isoDateText(day);
  }
}

TEST(Calendar, NamesAndIsoDates) {
  EXPECT_EQ(isoDateText({2026, 12, 21}), "2026-12-21");
  EXPECT_EQ(isoDateText({1900, 1, 2}), "1900-01-02");
  EXPECT_EQ(monthName({2026, 12, 1}), "Dec");
  EXPECT_EQ(monthName({2026, 1, 1}), "Jan");
}

}  // namespace
}  // namespace tallyboard
