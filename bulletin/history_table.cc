#include "bulletin/history_table.h"

#include <cstdint>
#include <string_view>

#include "bulletin/usage_chart.h"

namespace tallyboard {
namespace {

constexpr char horizontalLine = '\xC4';
constexpr char verticalLine = '\xB3';
constexpr char crossing = '\xC5';
constexpr std::size_t labelWidth = 10;
// Room for the most a Total can reach, 31 days of 32,767, with a blank before it.
constexpr std::size_t columnWidth = 9;
static_assert(labelWidth + 1 + std::size(chartRows) * columnWidth <= 79);

const std::string titleLead = std::string(15, ' ') + "BBS Usage Statistics for ";
const std::string rule = std::string(labelWidth, horizontalLine) + crossing +
                         std::string(std::size(chartRows) * columnWidth, horizontalLine);

std::string rightAligned(std::string_view text) {
  return std::string(columnWidth - text.size(), ' ') + std::string(text);
}

std::string padded(std::string_view label) {
  return std::string(label) + std::string(labelWidth - label.size(), ' ');
}

std::string trimmed(std::string_view label) {
  return std::string(label.substr(0, label.find_last_not_of(' ') + 1));
}

// A row: its label in yellow, the separator, then one cell per tally.
template <typename Cell>
std::string rowLine(ChartVariant variant, std::string_view label, Cell cell) {
  LineMaker line(variant);
  line.prefix(ansiYellow).text(padded(label)).prefix(ansiGray).text(std::string(1, verticalLine));
  for (const auto& [name, field] : chartRows) cell(line, field);
  return line.take();
}

std::string dayLabel(const CalendarDate& date) {
  return weekdayName(date) + " " + formatDateText(date).substr(0, 5);
}

}  // namespace

std::vector<std::string> historyLines(const std::vector<DayOfHistory>& days, ChartVariant variant) {
  auto line = [variant] { return LineMaker(variant); };
  std::vector<std::string> lines;
  lines.push_back(line()
                      .prefix(ansiRed)
                      .text(titleLead + formatDateText(days.front().date) + " to " +
                            formatDateText(days.back().date))
                      .take());
  lines.emplace_back();
  LineMaker heading = line();
  heading.prefix(ansiWhite).text(padded("")).prefix(ansiGray).text(std::string(1, verticalLine));
  heading.prefix(ansiWhite);
  for (const auto& [name, field] : chartRows) heading.text(rightAligned(trimmed(name)));
  lines.push_back(heading.take());
  lines.push_back(line().prefix(ansiGray).text(rule).take());

  std::int64_t totals[std::size(chartRows)] = {};
  for (const DayOfHistory& day : days) {
    std::size_t column = 0;
    lines.push_back(rowLine(variant, dayLabel(day.date), [&](LineMaker& row, TallyField field) {
      if (!day.tallies) {
        row.prefix(ansiGray).text(rightAligned("-"));
        return;
      }
      std::int16_t count = (*day.tallies).*field;
      totals[column++] += count;
      row.prefix(ansiCyan).text(rightAligned(std::to_string(count)));
    }));
  }
  lines.push_back(line().prefix(ansiGray).text(rule).take());
  std::size_t column = 0;
  lines.push_back(rowLine(variant, "Total", [&](LineMaker& row, TallyField) {
    row.prefix(ansiCyan).text(rightAligned(std::to_string(totals[column++])));
  }));
  lines.emplace_back();
  lines.push_back(line().prefix(ansiNormal).text(bulletinCreditText).take());
  return lines;
}

}  // namespace tallyboard
