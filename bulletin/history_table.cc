/*
 * Draws the counts as a table of coloured text lines whose rows fit in 79 columns. historyLines
 * makes a TableRow per period and two summary rows, or hands over to busiestLines when there is a
 * ranking. Either way layoutFor measures the rows first, and ruledRows then draws title, headings
 * and body with that one Layout. The order matters: the drawing helpers subtract text sizes from
 * the layout's widths, so a row must have been measured before it is drawn. Each row also needs a
 * cell per heading, in the same order.
 */
#include "bulletin/history_table.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "bulletin/usage_chart.h"
#include "platform/date_text.h"
#include "platform/failure.h"
#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

// Each of the three is a single byte, so a rule's size in bytes is also its width in columns.
constexpr char horizontalLine = '\xC4';
constexpr char verticalLine = '\xB3';
constexpr char crossing = '\xC5';
constexpr std::size_t widestLine = 79;
// Headings on one line need two blanks between them to be read apart.
constexpr std::size_t headingGap = 2;
constexpr std::string_view logsHeading = "Logs";
constexpr std::string_view unreadableLegend =
    "? a log that could not be read: the row leaves it out";
constexpr std::string_view unrankedLegend = "? a log of the range could not be read: not ranked";
constexpr std::string_view tableCreditText =
    "     Drawn by tallyboard from the board's activity logs; a utility for sysops";
// The credit does not pass through layoutFor, which measures rows only, so its width is checked
// here.
static_assert(tableCreditText.size() <= widestLine);

// A row before it is laid out: its label, and a cell per column.
struct TableRow {
  std::string label;
  // Right after the label, against the line: "*" for a period not over,
  // "?" for one that leaves out a log that could not be read.
  std::string marks;
  // Colours the cells alone; rowLine gives label and marks their own. It is a view, so the text
  // behind it must outlive the row.
  std::string_view colour;
  std::vector<std::string> cells;
};

// Column widths count the blanks before the column. With the headings on
// one line, each column is as wide as its heading or its widest cell; when
// that is too wide, the headings take two lines, every other one on each,
// and a column need be only as wide as its cells and what its heading
// leaves to the one two columns on.
struct Layout {
  // Holds the longest label with its marks, or with one blank where there are none.
  std::size_t labelColumn = 0;
  std::vector<std::size_t> columns;
  bool twoHeadingLines = false;

  std::size_t width() const {
    std::size_t width = labelColumn + 1;
    for (std::size_t column : columns) width += column;
    return width;
  }
};

std::vector<std::size_t> widestCells(const std::vector<TableRow>& rows, std::size_t columns) {
  // Starts at 1, so a column has room for one character even without rows.
  std::vector<std::size_t> widest(columns, 1);
  for (const TableRow& row : rows) {
    for (std::size_t c = 0; c < columns; ++c) widest[c] = std::max(widest[c], row.cells[c].size());
  }
  return widest;
}

Layout oneHeadingLine(std::size_t labelColumn, const std::vector<std::string_view>& headings,
                      const std::vector<std::size_t>& widest) {
  Layout layout{labelColumn, {}, false};
  // The first column needs just one blank, as the vertical line already sets it off.
  for (std::size_t c = 0; c < headings.size(); ++c)
    layout.columns.push_back((c == 0 ? 1 : headingGap) + std::max(headings[c].size(), widest[c]));
  return layout;
}

Layout twoHeadingLines(std::size_t labelColumn, const std::vector<std::string_view>& headings,
                       const std::vector<std::size_t>& widest) {
  Layout layout{labelColumn, {}, true};
  // Headings of 8, 10 and 8 letters over cells one wide end at 9, 11 and 19, so the columns are 9,
  // 2 and 8 wide. The second can be that narrow because its heading, on the other line, reaches
  // back under the first.
  std::vector<std::size_t> rightEdges;  // from the separator
  for (std::size_t c = 0; c < headings.size(); ++c) {
    // Columns 0 and 1 each open a heading line; a later heading starts after the one two back, its
    // neighbour on the same line.
    std::size_t left = c < 2 ? 1 : rightEdges[c - 2] + headingGap;
    std::size_t right = (c == 0 ? 0 : rightEdges.back()) + 1 + widest[c];
    right = std::max(right, left + headings[c].size());
    layout.columns.push_back(right - (c == 0 ? 0 : rightEdges.back()));
    rightEdges.push_back(right);
  }
  return layout;
}

Layout layoutFor(const std::vector<TableRow>& rows, const std::vector<std::string_view>& headings) {
  std::size_t labelColumn = 0;
  for (const TableRow& row : rows)
    labelColumn =
        std::max(labelColumn, row.label.size() + std::max<std::size_t>(1, row.marks.size()));
  std::vector<std::size_t> widest = widestCells(rows, headings.size());
  Layout layout = oneHeadingLine(labelColumn, headings, widest);
  // The second layout is measured again, as large counts can be too wide for both; then an
  // exception is thrown and no table is drawn at all.
  if (layout.width() > widestLine) layout = twoHeadingLines(labelColumn, headings, widest);
  if (layout.width() > widestLine)
    throw Failure("The counts are too large for a table of " + std::to_string(widestLine) +
                  " columns.");
  return layout;
}

// The text must not be wider than width: the difference is unsigned and would wrap round to a huge
// count of blanks.
std::string rightAligned(std::string_view text, std::size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string rowLine(ChartVariant variant, const Layout& layout, const TableRow& row) {
  LineMaker line(variant);
  // The blank takes the one column layoutFor keeps for missing marks. With a label column of 10,
  // Total and ? have 4 blanks between them.
  const std::string marks = row.marks.empty() ? " " : row.marks;
  line.prefix(ansiYellow)
      .text(row.label + std::string(layout.labelColumn - row.label.size() - marks.size(), ' ') +
            marks)
      .prefix(ansiGray)
      .text(std::string(1, verticalLine))
      .prefix(row.colour);
  for (std::size_t c = 0; c < layout.columns.size(); ++c)
    line.text(rightAligned(row.cells[c], layout.columns[c]));
  return line.take();
}

// The headings, on the one line or the two the layout has room for.
std::vector<std::string> headingLines(ChartVariant variant, const Layout& layout,
                                      const std::vector<std::string_view>& headings) {
  const std::size_t lineCount = layout.twoHeadingLines ? 2 : 1;
  std::vector<std::string> texts(lineCount,
                                 std::string(layout.width() - layout.labelColumn - 1, ' '));
  std::size_t right = 0;
  for (std::size_t c = 0; c < headings.size(); ++c) {
    right += layout.columns[c];
    // Ends the heading at its column's right edge, over the last digit of the cells. With two
    // lines, even columns go on the first and odd ones on the second, counting from 0.
    texts[c % lineCount].replace(right - headings[c].size(), headings[c].size(), headings[c]);
  }
  std::vector<std::string> lines;
  for (std::string& text : texts) {
    // On a text of blanks alone the search gives npos, and npos + 1 is 0, so all of it is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(LineMaker(variant)
                        .prefix(ansiWhite)
                        .text(std::string(layout.labelColumn, ' '))
                        .prefix(ansiGray)
                        .text(std::string(1, verticalLine))
                        .prefix(ansiWhite)
                        .text(text)
                        .take());
  }
  return lines;
}

// Needs at least one period, in date order; a range of one day is given as a single date.
std::string titleOf(const CountedPeriods& counted) {
  const CalendarDate& first = counted.periods.front().dates.first;
  const CalendarDate& last = counted.periods.back().dates.last;
  const std::string lead =
      std::string(15, ' ') + "BBS Usage Statistics " + std::string(counted.kind->titleLead);
  if (first == last) return lead + formatDateText(first);
  return lead + formatDateText(first) + " to " + formatDateText(last);
}

// periodRow and summaryRows push their cells in this same order, with Logs first when it is there.
std::vector<std::string_view> headingsOf(bool withLogs) {
  std::vector<std::string_view> headings;
  if (withLogs) headings.push_back(logsHeading);
  for (const EventKind& kind : eventKinds) headings.push_back(kind.label);
  return headings;
}

TableRow periodRow(const PeriodKind& kind, const CountedPeriod& period, bool withLogs) {
  TableRow row{kind.label(period.dates.first, monthAndDayText),
               std::string(period.soFar ? "*" : "") + (period.isPartial() ? "?" : ""),
               ansiCyan,
               {}};
  // Empty when a log was read; otherwise "-" for no log at all and "?" for logs that could not be
  // read. Each cell of the row then shows that sign in place of a number.
  const std::string unknown = period.tallies ? "" : period.unreadable.empty() ? "-" : "?";
  if (withLogs)
    row.cells.push_back(unknown.empty() ? std::to_string(period.daysWithLog()) : unknown);
  // Inside this loop kind is the event kind and hides the period kind of the parameter.
  for (const EventKind& kind : eventKinds)
    row.cells.push_back(unknown.empty() ? std::to_string((*period.tallies).*kind.field) : unknown);
  if (!unknown.empty()) row.colour = ansiGray;
  return row;
}

// The last digit is the tenth: 200005 gives 20000.5 and 3 gives 0.3.
std::string tenthsText(Count tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

bool anyUnreadable(const CountedPeriods& counted) {
  for (const CountedPeriod& period : counted.periods) {
    // Looks at the reasons and not at isPartial, which is false for a period with no readable log
    // at all.
    if (!period.unreadable.empty()) return true;
  }
  return false;
}

// The Total and the mean per day with a log of the periods that were
// counted; over none, "-" and not a 0 that would pass for a quiet range.
std::vector<TableRow> summaryRows(const CountedPeriods& counted, bool withLogs) {
  const CountedTotal total = totalOf(counted);
  const bool none = total.daysWithLog == 0;
  TableRow sum{"Total", anyUnreadable(counted) ? "?" : "", ansiCyan, {}};
  TableRow average{"Average", "", ansiCyan, {}};
  if (withLogs) {
    sum.cells.push_back(none ? "-" : std::to_string(total.daysWithLog));
    // The empty cell keeps the averages under their own headings.
    average.cells.emplace_back();
  }
  for (const EventKind& kind : eventKinds) {
    Count count = total.tallies.*kind.field;
    sum.cells.push_back(none ? "-" : std::to_string(count));
    // The test for none comes first because tenthsPerDay divides by the number of days.
    average.cells.push_back(none ? "-" : tenthsText(tenthsPerDay(count, total.daysWithLog)));
  }
  return {sum, average};
}

std::string soFarLine(const CountedPeriods& counted) {
  for (const CountedPeriod& period : counted.periods) {
    if (period.soFar) return "* so far: to " + formatDateText(period.dates.last);
  }
  return "";
}

// A table's title, its headings and its rows between two rules.
std::vector<std::string> ruledRows(ChartVariant variant, const Layout& layout,
                                   const std::vector<std::string_view>& headings,
                                   const std::string& title, const std::vector<TableRow>& rows) {
  auto line = [variant] { return LineMaker(variant); };
  std::vector<std::string> lines;
  lines.push_back(line().prefix(ansiRed).text(title).take());
  lines.emplace_back();
  for (std::string& heading : headingLines(variant, layout, headings)) lines.push_back(heading);
  // The crossing falls in the same column as the vertical line of the rows.
  const std::string rule = std::string(layout.labelColumn, horizontalLine) + crossing +
                           std::string(layout.width() - layout.labelColumn - 1, horizontalLine);
  lines.push_back(line().prefix(ansiGray).text(rule).take());
  for (const TableRow& row : rows) lines.push_back(rowLine(variant, layout, row));
  lines.push_back(line().prefix(ansiGray).text(rule).take());
  return lines;
}

std::string wholeDateText(const CalendarDate& date) { return formatDateText(date); }

// The busiest days of the range, busiest first, each labelled with its
// weekday and whole date, without a Total: the days are the range's best,
// not all of it.
std::vector<std::string> busiestLines(const CountedPeriods& counted, ChartVariant variant) {
  const std::vector<std::string_view> headings = headingsOf(false);
  std::vector<TableRow> rows;
  for (const RankedDay& day : *counted.busiest) {
    TableRow row{dayKind.label(day.date, wholeDateText), day.soFar ? "*" : "", ansiCyan, {}};
    for (const EventKind& kind : eventKinds)
      row.cells.push_back(std::to_string(day.tallies.*kind.field));
    rows.push_back(row);
  }
  // A row for measuring only, never drawn: it keeps room for a weekday and whole date even when no
  // day was ranked.
  const TableRow widest{dayKind.label({2000, 1, 1}, wholeDateText), "", ansiCyan,
                        std::vector<std::string>(eventKinds.size(), "0")};
  std::vector<TableRow> every = rows;
  every.push_back(widest);
  const Layout layout = layoutFor(every, headings);
  auto line = [variant] { return LineMaker(variant); };
  const CalendarDate& first = counted.periods.front().dates.first;
  const CalendarDate& last = counted.periods.back().dates.last;
  std::vector<std::string> lines =
      ruledRows(variant, layout, headings,
                std::string(15, ' ') + "Busiest days, " + formatDateText(first) + " to " +
                    formatDateText(last),
                rows);
  lines.emplace_back();
  for (const RankedDay& day : *counted.busiest) {
    // One note serves for however many marked days.
    if (day.soFar) {
      lines.push_back(line().prefix(ansiYellow).text("* so far: its log is not whole yet").take());
      break;
    }
  }
  if (anyUnreadable(counted)) lines.push_back(line().prefix(ansiGray).text(unrankedLegend).take());
  lines.push_back(line().prefix(ansiNormal).text(tableCreditText).take());
  return lines;
}

}  // namespace

std::vector<std::string> historyLines(const CountedPeriods& counted, ChartVariant variant) {
  if (counted.busiest) return busiestLines(counted, variant);
  const bool withLogs = counted.kind->countsLogs;
  const std::vector<std::string_view> headings = headingsOf(withLogs);
  std::vector<TableRow> rows;
  for (const CountedPeriod& period : counted.periods)
    rows.push_back(periodRow(*counted.kind, period, withLogs));
  const std::vector<TableRow> summary = summaryRows(counted, withLogs);
  std::vector<TableRow> every = rows;
  // The sums are measured along with the periods: two counts of 60000 take 5 columns each, their
  // total 120000 takes 6.
  every.insert(every.end(), summary.begin(), summary.end());
  const Layout layout = layoutFor(every, headings);

  auto line = [variant] { return LineMaker(variant); };
  std::vector<std::string> lines = ruledRows(variant, layout, headings, titleOf(counted), rows);
  for (const TableRow& row : summary) lines.push_back(rowLine(variant, layout, row));
  lines.emplace_back();
  std::string soFar = soFarLine(counted);
  if (!soFar.empty()) lines.push_back(line().prefix(ansiYellow).text(soFar).take());
  if (anyUnreadable(counted))
    lines.push_back(line().prefix(ansiGray).text(unreadableLegend).take());
  lines.push_back(line().prefix(ansiNormal).text(tableCreditText).take());
  return lines;
}

}  // namespace tallyboard
