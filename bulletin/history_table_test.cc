#include "bulletin/history_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bulletin/usage_chart.h"
#include "platform/failure.h"
#include "tally/event_kinds.h"
#include "tests/testing/bulletin_text.h"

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
  auto periods = periodsEndingWith(periodKindNamed("day"), {2026, 12, 22}, count);
  std::vector<DayOfHistory> days;
  days.reserve(periods.size());
  for (const CalendarPeriod& period : periods) days.push_back({period.first, "log", each, ""});
  if (last) days.back().tallies = last;
  return countPeriods(periodKindNamed("day"), periods, days);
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
  // The widest text under Doors is its Average, 12345678 / 2 = 6172839.0 with nine characters, so
  // the column takes 11 with its two blanks.
  EXPECT_EQ(lines[2], std::string(10, ' ') + "\xB3" + " Callers  C-Drops      Doors  Messages" +
                          "  DNLoads  UPLoads  New User");
  EXPECT_EQ(lines[5],
            "Tue 12-22 \xB3       0        0   12345678         0        0        0"
            "         0");
  // The label column and the vertical line take the first 11 bytes; the next 28 are Callers,
  // C-Drops and Doors, 8 + 9 + 11.
  EXPECT_EQ(lines[7].substr(11, 28), "       0        0   12345678");
  EXPECT_EQ(lines[8].substr(0, 39), "Average   \xB3     0.0      0.0  6172839.0");
  EXPECT_EQ(lines[3].size(), lines[2].size()) << "the rule spans the columns";
}

// Too wide for the headings on one line, the columns keep one blank
// between counts and the headings take turns on two lines.
TEST(HistoryLines, WideCountsPutTheHeadingsOnTwoLines) {
  // The Total, 31 * 999999 = 30999969, and the Average, 999999.0, both have eight characters.
  // Headings on one line would need 11 + 9 + 6 * 10 = 80 columns, one too many.
  auto lines = plainLines(daysEndingWith(31, allTallies(999999)));
  const std::string lead = std::string(10, ' ') + "\xB3";
  // Title and blank, two lines of headings, a rule, the days, a rule, Total and Average, then
  // blank and credit.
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
  // Each of the seven columns is one blank and eight characters.
  EXPECT_EQ(lines[4].size(), 11u + 7u * 9u) << "the rule spans the columns";
}

// On two lines a heading keeps two blanks to the one two columns before,
// even where the column between them is narrow and the counts under it
// would leave it less.
TEST(HistoryLines, OnTwoHeadingLinesAHeadingWiderThanItsCountsStaysClearOfTheOneBefore) {
  UsageTallies tallies = allTallies(1234567);
  tallies.callers = 1;
  tallies.carrierDrops = 2;
  const auto weeks = periodsEndingWith(periodKindNamed("week"), {2026, 12, 22}, 2);
  const std::vector<DayOfHistory> days{{{2026, 12, 15}, "log", tallies, ""},
                                       {{2026, 12, 22}, "log", tallies, ""}};
  auto lines = plainLines(countPeriods(periodKindNamed("week"), weeks, days));
  const std::string lead = std::string(10, ' ') + "\xB3";
  EXPECT_EQ(lines[2], lead + " Logs  C-Drops            Messages             UPLoads");
  EXPECT_EQ(lines[3], lead + "  Callers          Doors             DNLoads            New User");
  EXPECT_EQ(lines[8],
            "Total     \xB3    2   2    4   2469134   2469134   2469134   2469134   2469134");
}

// A day of a case: with a log whose kinds count n, 2n, 3n, ... in the
// table's order, or none for a log that cannot be read.
struct LoggedDay {
  CalendarDate date;
  std::optional<Count> n;
};

struct TableCase {
  std::string_view name;
  const PeriodKind& kind;
  CalendarDate runDay;
  int count;
  std::vector<LoggedDay> logs;  // the days not named have no log
  std::vector<std::string> lines;
};

CountedPeriods countedFor(const TableCase& c) {
  auto periods = periodsEndingWith(c.kind, c.runDay, c.count);
  std::vector<DayOfHistory> days;
  for (const LoggedDay& logged : c.logs) {
    if (!logged.n) {
      days.push_back({logged.date, "log", std::nullopt, "Permission denied"});
      continue;
    }
    UsageTallies tallies;
    Count step = 0;
    for (const EventKind& kind : eventKinds) tallies.*kind.field = *logged.n * ++step;
    days.push_back({logged.date, "log", tallies, ""});
  }
  return countPeriods(c.kind, periods, days);
}

const std::string title = std::string(15, ' ') + "BBS Usage Statistics ";
const std::string credit =
    "     Drawn by tallyboard from the board's activity logs; a utility for sysops";
// The two sizes are the label column and all the columns after the vertical line, without the
// crossing between them.
std::string rule(std::size_t label, std::size_t rest) {
  return std::string(label, '\xC4') + "\xC5" + std::string(rest, '\xC4');
}

const TableCase tableCases[] = {
    {"days with one missing and one unreadable, neither in the Total or the Average",
     periodKindNamed("day"),
     {2026, 12, 22},
     4,
     {{{2026, 12, 19}, 1}, {{2026, 12, 21}, std::nullopt}, {{2026, 12, 22}, 2}},
     {title + "for 12-19-2026 to 12-22-2026", "",
      "          \xB3 Callers  C-Drops  Doors  Messages  DNLoads  UPLoads  New User", rule(10, 62),
      "Sat 12-19 \xB3       1        2      3         4        5        6         7",
      "Sun 12-20 \xB3       -        -      -         -        -        -         -",
      "Mon 12-21 \xB3       ?        ?      ?         ?        ?        ?         ?",
      "Tue 12-22 \xB3       2        4      6         8       10       12        14", rule(10, 62),
      "Total    ?\xB3       3        6      9        12       15       18        21",
      "Average   \xB3     1.5      3.0    4.5       6.0      7.5      9.0      10.5", "",
      "? a log that could not be read: the row leaves it out", credit}},
    {"one day titled with its one date, its log unreadable: no Total, no Average",
     periodKindNamed("day"),
     {2026, 11, 30},
     1,
     {{{2026, 11, 30}, std::nullopt}},
     {title + "for 11-30-2026", "",
      "          \xB3 Callers  C-Drops  Doors  Messages  DNLoads  UPLoads  New User", rule(10, 62),
      "Mon 11-30 \xB3       ?        ?      ?         ?        ?        ?         ?", rule(10, 62),
      "Total    ?\xB3       -        -      -         -        -        -         -",
      "Average   \xB3       -        -      -         -        -        -         -", "",
      "? a log that could not be read: the row leaves it out", credit}},
    {"ISO weeks across the year's end, the last one so far",
     periodKindNamed("week"),
     {2027, 1, 6},
     2,
     {{{2026, 12, 27}, 100}, {{2026, 12, 28}, 1}, {{2027, 1, 3}, 2}, {{2027, 1, 4}, 10}},
     {title + "by Week, 12-28-2026 to 01-06-2027", "",
      "          \xB3 Logs  Callers  C-Drops  Doors  Messages  DNLoads  UPLoads  New User",
      rule(10, 68),
      "W53 12-28 \xB3    2        3        6      9        12       15       18        21",
      "W01 01-04*\xB3    1       10       20     30        40       50       60        70",
      rule(10, 68),
      "Total     \xB3    3       13       26     39        52       65       78        91",
      "Average   \xB3           4.3      8.7   13.0      17.3     21.7     26.0      30.3", "",
      "* so far: to 01-06-2027", credit}},
    {"calendar months across a leap February, the last one so far and unreadable",
     periodKindNamed("month"),
     {2028, 3, 1},
     3,
     {{{2028, 2, 1}, 1}, {{2028, 2, 29}, 4}, {{2028, 3, 1}, std::nullopt}},
     {title + "by Month, 01-01-2028 to 03-01-2028", "",
      "         \xB3 Logs  Callers  C-Drops  Doors  Messages  DNLoads  UPLoads  New User",
      rule(9, 68),
      "Jan 2028 \xB3    -        -        -      -         -        -        -         -",
      "Feb 2028 \xB3    2        5       10     15        20       25       30        35",
      "Mar 2028*\xB3    ?        ?        ?      ?         ?        ?        ?         ?",
      rule(9, 68),
      "Total   ?\xB3    2        5       10     15        20       25       30        35",
      "Average  \xB3           2.5      5.0    7.5      10.0     12.5     15.0      17.5", "",
      "* so far: to 03-01-2028", "? a log that could not be read: the row leaves it out", credit}},
    {"weeks that leave out an unreadable log: the readable logs' sums, marked, the last so far too",
     periodKindNamed("week"),
     {2026, 12, 30},
     2,
     {{{2026, 12, 21}, 1},
      {{2026, 12, 22}, std::nullopt},
      {{2026, 12, 28}, std::nullopt},
      {{2026, 12, 30}, 2}},
     {title + "by Week, 12-21-2026 to 12-30-2026", "",
      // A column wider for the marks: the headings take two lines.
      "           \xB3 Logs  C-Drops  Messages  UPLoads",
      "           \xB3  Callers    Doors   DNLoads  New User", rule(11, 38),
      "W52 12-21 ?\xB3    1   1    2   3     4   5    6    7",
      "W53 12-28*?\xB3    1   2    4   6     8  10   12   14", rule(11, 38),
      "Total     ?\xB3    2   3    6   9    12  15   18   21",
      "Average    \xB3      1.5  3.0 4.5   6.0 7.5  9.0 10.5", "", "* so far: to 12-30-2026",
      "? a log that could not be read: the row leaves it out", credit}},
};

TEST(HistoryLines, ATableOfDaysWeeksOrMonthsLineByLine) {
  for (const TableCase& c : tableCases) {
    SCOPED_TRACE(c.name);
    // Whole lists are compared, so a line too many or too few fails as well.
    EXPECT_EQ(plainLines(countedFor(c)), c.lines);
  }
}

// The colour bulletin is the plain one with colours: the labels yellow,
// the counts cyan, and a row without counts gray.
TEST(HistoryLines, TheColourTableIsThePlainOneWithTheColoursOfEachRow) {
  // This case has every kind of period row: with counts, without a log and with an unreadable one.
  const TableCase& c = tableCases[0];
  const auto colour = historyLines(countedFor(c), ChartVariant::colour);
  // Stops the test on a mismatch, as the loop below reads both lists by one index.
  ASSERT_EQ(colour.size(), c.lines.size());
  for (std::size_t i = 0; i < colour.size(); ++i)
    EXPECT_EQ(testing::withoutColourPrefixes(colour[i]), c.lines[i]) << "line " << i;
  const std::pair<std::size_t, std::string_view> rowColours[] = {
      {4, ansiCyan}, {5, ansiGray}, {6, ansiGray}, {7, ansiCyan}, {9, ansiCyan}, {10, ansiCyan}};
  for (const auto& [row, cells] : rowColours) {
    const std::string& line = c.lines[row];
    // Ten bytes of label column, one of vertical line, then the counts, each part after its own
    // colour.
    EXPECT_EQ(colour[row], std::string(ansiYellow) + line.substr(0, 10) + std::string(ansiGray) +
                               "\xB3" + std::string(cells) + line.substr(11))
        << "line " << row;
  }
  EXPECT_EQ(colour[0], std::string(ansiRed) + c.lines[0]);
}

TEST(HistoryLines, CountsTooWideForSeventyNineColumnsAreAFailureNotABrokenTable) {
  try {
    // The Average, 999999999.0, has eleven characters; even on two heading lines, seven columns of
    // 12 and the 11 before them make 95.
    historyLines(daysEndingWith(2, allTallies(999999999)), ChartVariant::plain);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "The counts are too large for a table of 79 columns.");
  }
}

// Two periods ending with 12-22-2026, each with one log whose counts make
// each column's Average as wide as `widths` asks: a count of n digits
// averages to n digits and ".0", wider than the Total of two.
CountedPeriods averagesOfWidths(const PeriodKind& kind, const std::vector<std::size_t>& widths) {
  auto periods = periodsEndingWith(kind, {2026, 12, 22}, 2);
  UsageTallies each;
  std::size_t column = 0;
  for (const EventKind& kind : eventKinds) {
    Count count = 1;
    for (std::size_t digit = 3; digit < widths.at(column); ++digit) count *= 10;
    each.*kind.field = count;
    ++column;
  }
  std::vector<DayOfHistory> days;
  days.reserve(periods.size());
  for (const CalendarPeriod& period : periods) days.push_back({period.first, "log", each, ""});
  return countPeriods(kind, periods, days);
}

// The bound the documents give: with the headings on two lines, the label
// column, and a blank and the widest entry of each column, Averages and a
// Logs column included, fill at most 79 columns: a table of days has 61
// for its seven widest entries, one of weeks 56, of months 57, of years 58.
TEST(HistoryLines, TheWidestEntriesOfEachColumnAveragesAndLogsIncludedBoundATable) {
  struct WidthCase {
    const PeriodKind& kind;
    std::vector<std::size_t> widths;
    bool fits;
  };
  for (const WidthCase& c : {
           WidthCase{periodKindNamed("day"), {9, 9, 9, 9, 9, 8, 8}, true},
           WidthCase{periodKindNamed("day"), {9, 9, 9, 9, 9, 9, 8}, false},
           WidthCase{periodKindNamed("day"), {9, 9, 9, 9, 9, 9, 9}, false},
           WidthCase{periodKindNamed("week"), {9, 9, 8, 8, 8, 7, 7}, true},
           WidthCase{periodKindNamed("week"), {9, 9, 9, 8, 8, 7, 7}, false},
           WidthCase{periodKindNamed("month"), {9, 9, 9, 8, 8, 7, 7}, true},
           WidthCase{periodKindNamed("month"), {9, 9, 9, 9, 8, 7, 7}, false},
           WidthCase{periodKindNamed("year"), {9, 9, 9, 9, 8, 7, 7}, true},
           WidthCase{periodKindNamed("year"), {9, 9, 9, 9, 9, 7, 7}, false},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.widths) + " for " + std::string(c.kind.option));
    const CountedPeriods counted = averagesOfWidths(c.kind, c.widths);
    if (!c.fits) {
      EXPECT_THROW(historyLines(counted, ChartVariant::plain), Failure);
      continue;
    }
    const auto lines = plainLines(counted);
    const auto average = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("Average");
    });
    ASSERT_NE(average, lines.end());
    EXPECT_EQ(average->size(), 79u) << *average;
  }
}

// Today's log is not whole: ranked among the busiest, its day is marked.
TEST(HistoryLines, ABusiestDayNotOverIsMarkedSoFar) {
  CountedPeriods counted = daysEndingWith(2, allTallies(1), allTallies(2));
  counted.busiest = busiestDays(
      {{{2026, 12, 21}, "a", allTallies(1), ""}, {{2026, 12, 22}, "b", allTallies(2), ""}}, 5,
      CalendarDate{2026, 12, 22});
  const auto lines = plainLines(counted);
  ASSERT_EQ(lines.size(), 2u + 2u + 2u + 2u + 2u);
  EXPECT_EQ(lines[0], std::string(15, ' ') + "Busiest days, 12-21-2026 to 12-22-2026");
  EXPECT_EQ(lines[4].substr(0, 16), "Tue 12-22-2026*\xB3");
  EXPECT_EQ(lines[5].substr(0, 16), "Mon 12-21-2026 \xB3");
  EXPECT_EQ(lines[8], "* so far: its log is not whole yet");
}

}  // namespace
}  // namespace tallyboard
