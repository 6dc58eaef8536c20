/*
 * Turns a day's tallies into the chart's lines, a fixed frame around two lines per kind of event.
 * Each line comes from a fresh LineMaker of the variant asked for, which alone decides whether
 * colour prefixes go in. The fixed strings and the rows share widestKindLabel, which keeps the
 * scale, rule and bars in line.
 */
#include "bulletin/usage_chart.h"

#include "bulletin/line_maker.h"

namespace tallyboard {
namespace {

constexpr char topLeftCorner = '\xDA';
constexpr char tickMark = '\xC1';
constexpr char verticalLine = '\xB3';
constexpr char block = '\xB1';

const std::string titleLead = std::string(23, ' ') + "BBS Usage Statistics for ";
// The marks stand over the block they count, the tenth from the bar's start.
const std::string labelRoom(widestKindLabel, ' ');
// With an 8-column label the 0 of the first mark falls in column 8 + 9 + 2 = 19, and so does the
// tenth block, at 8 + 1 + 10.
const std::string scale = labelRoom + std::string(9, ' ') + "10" + std::string(8, ' ') + "20" +
                          std::string(8, ' ') + "30" + std::string(8, ' ') + "40" +
                          std::string(8, ' ') + "50" + std::string(9, ' ') + "60+";
const std::string topRule = labelRoom + topLeftCorner + std::string(maxBarBlocks + 1, tickMark);
const std::string spacer = labelRoom + verticalLine;

// The label may not be longer than widestKindLabel: the padding is an unsigned subtraction and
// would wrap to a huge length.
std::string rowLine(ChartVariant variant, std::string_view label, Count tally) {
  LineMaker line(variant);
  line.prefix(ansiYellow)
      .text(label)
      .text(std::string(widestKindLabel - label.size(), ' '))
      .prefix(ansiGray)
      .text(std::string_view(&verticalLine, 1));
  for (int i = barBlocks(tally); i > 0; --i)
    line.prefix(ansiCyan).text(std::string_view(&block, 1));
  return line.take();
}

}  // namespace

// Compared at full width before the cast, so 2^32 gives 67 and not a truncated 0.
int barBlocks(Count tally) { return tally < maxBarBlocks ? static_cast<int>(tally) : maxBarBlocks; }

std::vector<std::string> chartLines(const UsageTallies& tallies, const CalendarDate& day,
                                    ChartVariant variant) {
  auto line = [variant] { return LineMaker(variant); };
  std::vector<std::string> lines;
  lines.push_back(line().prefix(ansiRed).text(titleLead).text(formatDateText(day)).take());
  lines.emplace_back();
  lines.push_back(line().prefix(ansiWhite).text(scale).take());
  lines.push_back(line().prefix(ansiGray).text(topRule).take());
  for (const EventKind& kind : eventKinds) {
    lines.push_back(line().prefix(ansiGray).text(spacer).take());
    lines.push_back(rowLine(variant, kind.label, tallies.*kind.field));
  }
  lines.emplace_back();
  lines.push_back(line().prefix(ansiNormal).text(bulletinCreditText).take());
  return lines;
}

}  // namespace tallyboard
