#include "bulletin/history_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "bulletin/usage_chart.h"
#include "platform/date_text.h"
#include "platform/failure.h"
#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

constexpr char horizontalLine = '\xC4';
constexpr char verticalLine = '\xB3';
constexpr char crossing = '\xC5';
constexpr std::size_t widestLine = 79;
// Blanks before each column's widest text, so that no two run together.
constexpr std::size_t columnGap = 1;
// A day's label and a separator, then a column per kind, as narrow as
// their labels allow.
constexpr std::size_t narrowestLabelColumn = 9 + columnGap;
static_assert(narrowestLabelColumn + 1 + eventKinds.size() * (widestKindLabel + columnGap) <=
                  widestLine,
              "one more kind of event makes the table of days wider than 79 columns: size each "
              "column by its own label");

using Totals = std::array<Count, eventKinds.size()>;

struct Layout {
  std::size_t labelColumn = narrowestLabelColumn;
  std::array<std::size_t, eventKinds.size()> columns{};

  std::size_t width() const {
    std::size_t width = labelColumn + 1;
    for (std::size_t column : columns) width += column;
    return width;
  }
};

std::string dayLabel(const CalendarDate& date) {
  return weekdayName(date) + " " + formatDateText(date).substr(0, 5);
}

// Every label and count the table shows fits its column, whatever its
// width: the columns are worked out from them.
Layout layoutFor(const std::vector<DayOfHistory>& days, const Totals& totals) {
  Layout layout;
  for (std::size_t k = 0; k < eventKinds.size(); ++k) {
    std::size_t widest = std::max(widestKindLabel, std::to_string(totals[k]).size());
    layout.columns[k] = widest + columnGap;
  }
  for (const DayOfHistory& day : days)
    layout.labelColumn = std::max(layout.labelColumn, dayLabel(day.date).size() + columnGap);
  if (layout.width() > widestLine)
    throw Failure("The counts are too large for a table of " + std::to_string(widestLine) +
                  " columns.");
  return layout;
}

std::string rightAligned(std::string_view text, std::size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string leftAligned(std::string_view text, std::size_t width) {
  return std::string(text) + std::string(width - text.size(), ' ');
}

// A row: its label in yellow, the separator, then a cell per kind of event.
template <typename WriteCell>
std::string rowLine(ChartVariant variant, const Layout& layout, std::string_view label,
                    WriteCell writeCell) {
  LineMaker line(variant);
  line.prefix(ansiYellow)
      .text(leftAligned(label, layout.labelColumn))
      .prefix(ansiGray)
      .text(std::string(1, verticalLine));
  for (std::size_t k = 0; k < eventKinds.size(); ++k) writeCell(line, k, layout.columns[k]);
  return line.take();
}

// A total is the largest count in its column, since counts are not negative.
Totals totalsOf(const std::vector<DayOfHistory>& days) {
  Totals totals{};
  for (const DayOfHistory& day : days) {
    if (!day.tallies) continue;
    for (std::size_t k = 0; k < eventKinds.size(); ++k)
      totals[k] += (*day.tallies).*eventKinds[k].field;
  }
  return totals;
}

}  // namespace

std::vector<std::string> historyLines(const std::vector<DayOfHistory>& days, ChartVariant variant) {
  const Totals totals = totalsOf(days);
  const Layout layout = layoutFor(days, totals);
  auto line = [variant] { return LineMaker(variant); };
  std::vector<std::string> lines;
  lines.push_back(line()
                      .prefix(ansiRed)
                      .text(std::string(15, ' ') + "BBS Usage Statistics for " +
                            formatDateText(days.front().date) + " to " +
                            formatDateText(days.back().date))
                      .take());
  lines.emplace_back();
  LineMaker heading = line();
  heading.prefix(ansiWhite)
      .text(std::string(layout.labelColumn, ' '))
      .prefix(ansiGray)
      .text(std::string(1, verticalLine))
      .prefix(ansiWhite);
  for (std::size_t k = 0; k < eventKinds.size(); ++k)
    heading.text(rightAligned(eventKinds[k].label, layout.columns[k]));
  lines.push_back(heading.take());
  const std::string rule = std::string(layout.labelColumn, horizontalLine) + crossing +
                           std::string(layout.width() - layout.labelColumn - 1, horizontalLine);
  lines.push_back(line().prefix(ansiGray).text(rule).take());

  for (const DayOfHistory& day : days) {
    lines.push_back(rowLine(variant, layout, dayLabel(day.date),
                            [&](LineMaker& row, std::size_t k, std::size_t width) {
                              if (!day.tallies) {
                                row.prefix(ansiGray).text(rightAligned("-", width));
                                return;
                              }
                              Count count = (*day.tallies).*eventKinds[k].field;
                              row.prefix(ansiCyan).text(rightAligned(std::to_string(count), width));
                            }));
  }
  lines.push_back(line().prefix(ansiGray).text(rule).take());
  lines.push_back(
      rowLine(variant, layout, "Total", [&](LineMaker& row, std::size_t k, std::size_t width) {
        row.prefix(ansiCyan).text(rightAligned(std::to_string(totals[k]), width));
      }));
  lines.emplace_back();
  lines.push_back(line().prefix(ansiNormal).text(bulletinCreditText).take());
  return lines;
}

}  // namespace tallyboard
