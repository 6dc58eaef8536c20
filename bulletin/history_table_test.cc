#include "bulletin/history_table.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace tallyboard {
namespace {

UsageTallies allTallies(Count value) { return {value, value, value, value, value, value, value}; }

std::vector<DayOfHistory> twoDays(Count first, Count second) {
  return {{{2026, 12, 21}, "122126.LOG", allTallies(first), ""},
          {{2026, 12, 22}, "122226.LOG", allTallies(second), ""}};
}

// A column grows to the widest count it shows, its Total among them, and
// the others keep their width; every line stays within 79 columns.
TEST(HistoryLines, AColumnIsAsWideAsItsWidestCount) {
  std::vector<DayOfHistory> days = twoDays(0, 0);
  days[1].tallies->doors = 123456789012;
  auto lines = historyLines(days, ChartVariant::plain);
  EXPECT_EQ(lines[2], std::string(10, ' ') + "\xB3" + "  Callers  C-Drops        Doors Messages" +
                          "  DNLoads  UPLoads New User");
  EXPECT_EQ(lines[5],
            "Tue 12-22 \xB3        0        0 123456789012        0        0        0"
            "        0");
  EXPECT_EQ(lines[7].substr(11, 23), "        0        0 1234");
  for (const auto& line : lines) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(lines[3].size(), lines[2].size()) << "the rule spans the columns";
}

TEST(HistoryLines, CountsTooWideForSeventyNineColumnsAreAFailureNotABrokenTable) {
  // Seven Totals of eight digits fit; of nine they would not.
  EXPECT_NO_THROW(historyLines(twoDays(0, 99999999), ChartVariant::plain));
  try {
    historyLines(twoDays(1, 999999999), ChartVariant::plain);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "The counts are too large for a table of 79 columns.");
  }
}

}  // namespace
}  // namespace tallyboard
