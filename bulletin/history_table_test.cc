#include "bulletin/history_table.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

UsageTallies allTallies(Count value) {
  UsageTallies tallies;
  for (const EventKind& kind : eventKinds) tallies.*kind.field = value;
  return tallies;
}

// The days that end with 12-22-2026, each with a log of `each`, the last
// with `last` when given.
CountedPeriods daysEndingWith(int count, UsageTallies each,
                              std::optional<UsageTallies> last = std::nullopt) {
  auto periods = periodsEndingWith(PeriodLength::day, {2026, 12, 22}, count);
  std::vector<DayOfHistory> days;
  days.reserve(periods.size());
  for (const CalendarPeriod& period : periods) days.push_back({period.first, "log", each, ""});
  if (last) days.back().tallies = last;
  return countPeriods(PeriodLength::day, periods, days);
}

std::vector<std::string> plainLines(const CountedPeriods& counted) {
  auto lines = historyLines(counted, ChartVariant::plain);
  for (const auto& line : lines) EXPECT_LE(line.size(), 79u) << line;
  return lines;
}

// A column grows to the widest count it shows, its Total among them, and
// the others keep their width, headings two blanks apart.
TEST(HistoryLines, AColumnIsAsWideAsItsWidestCount) {
  UsageTallies last;
  last.doors = 12345678;
  auto lines = plainLines(daysEndingWith(2, {}, last));
  EXPECT_EQ(lines[2], std::string(10, ' ') + "\xB3" + " Callers  C-Drops      Doors  Messages" +
                          "  DNLoads  UPLoads  New User");
  EXPECT_EQ(lines[5],
            "Tue 12-22 \xB3       0        0   12345678         0        0        0"
            "         0");
  EXPECT_EQ(lines[7].substr(11, 28), "       0        0   12345678");
  EXPECT_EQ(lines[8].substr(0, 39), "Average   \xB3     0.0      0.0  6172839.0");
  EXPECT_EQ(lines[3].size(), lines[2].size()) << "the rule spans the columns";
}

// Too wide for the headings on one line, the columns keep one blank
// between counts and the headings take turns on two lines.
TEST(HistoryLines, WideCountsPutTheHeadingsOnTwoLines) {
  auto lines = plainLines(daysEndingWith(31, allTallies(999999)));
  const std::string lead = std::string(10, ' ') + "\xB3";
  ASSERT_EQ(lines.size(), 2u + 2u + 1u + 31u + 1u + 2u + 2u);
  EXPECT_EQ(lines[2], lead + "  Callers             Doors           DNLoads          New User");
  EXPECT_EQ(lines[3], lead + "           C-Drops          Messages           UPLoads");
  EXPECT_EQ(lines[35],
            "Tue 12-22 \xB3   999999   999999   999999   999999   999999   999999"
            "   999999");
  EXPECT_EQ(lines[37],
            "Total     \xB3 30999969 30999969 30999969 30999969 30999969 30999969"
            " 30999969");
  EXPECT_EQ(lines[38],
            "Average   \xB3 999999.0 999999.0 999999.0 999999.0 999999.0 999999.0"
            " 999999.0");
  EXPECT_EQ(lines[4].size(), 11u + 7u * 9u) << "the rule spans the columns";
}

TEST(HistoryLines, CountsTooWideForSeventyNineColumnsAreAFailureNotABrokenTable) {
  try {
    historyLines(daysEndingWith(2, allTallies(999999999)), ChartVariant::plain);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "The counts are too large for a table of 79 columns.");
  }
}

}  // namespace
}  // namespace tallyboard
