#include "bulletin/usage_chart.h"

#include <utility>

#include "bulletin/line_maker.h"

namespace tallyboard {
namespace {

constexpr char topLeftCorner = '\xDA';
constexpr char tickMark = '\xC1';
constexpr char verticalLine = '\xB3';
constexpr char block = '\xB1';

const std::string titleLead = std::string(23, ' ') + "BBS Usage Statistics for ";
const std::string scale = std::string(17, ' ') + "10" + std::string(8, ' ') + "20" +
                          std::string(8, ' ') + "30" + std::string(8, ' ') + "40" +
                          std::string(8, ' ') + "50" + std::string(9, ' ') + "60+";
const std::string topRule = std::string(8, ' ') + topLeftCorner + std::string(68, tickMark);
const std::string spacer = std::string(8, ' ') + verticalLine;

std::string rowLine(ChartVariant variant, std::string_view label, std::int16_t tally) {
  LineMaker line(variant);
  line.prefix(ansiYellow).text(label).prefix(ansiGray).text(std::string_view(&verticalLine, 1));
  for (int i = barBlocks(tally); i > 0; --i)
    line.prefix(ansiCyan).text(std::string_view(&block, 1));
  return line.take();
}

}  // namespace

int barBlocks(std::int16_t tally) {
  // A negative tally never equals the count drawn, so its bar is full.
  return tally >= 0 && tally < maxBarBlocks ? tally : maxBarBlocks;
}

std::vector<std::string> chartLines(const UsageTallies& tallies, std::string_view dateText,
                                    ChartVariant variant) {
  auto line = [variant] { return LineMaker(variant); };
  std::vector<std::string> lines;
  lines.push_back(line().prefix(ansiRed).text(titleLead).text(dateText).take());
  lines.emplace_back();
  lines.push_back(line().prefix(ansiWhite).text(scale).take());
  lines.push_back(line().prefix(ansiGray).text(topRule).take());
  for (const auto& [label, field] : chartRows) {
    lines.push_back(line().prefix(ansiGray).text(spacer).take());
    lines.push_back(rowLine(variant, label, tallies.*field));
  }
  lines.emplace_back();
  lines.push_back(line().prefix(ansiNormal).text(bulletinCreditText).take());
  return lines;
}

}  // namespace tallyboard
