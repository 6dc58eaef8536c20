/*
 * Turns a bulletin's text into values that tests can compare. chartBars() strips the colours,
 * splits the text into lines and measures each bar, while barsOf() builds the expected map of the
 * same type. Malformed text is reported as a test failure and doesn't throw.
 */
#include "tests/testing/bulletin_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bulletin/usage_chart.h"
#include "tally/event_kinds.h"

namespace tallyboard::testing {
namespace {

constexpr char verticalLine = '\xB3';
constexpr char block = '\xB1';

}  // namespace

std::vector<std::string> bulletinLines(const std::string& bulletin) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bulletin.size();) {
    // For "ab\r\n\r\n" start goes 0, 4, 6 and the lines are "ab" and an empty one.
    std::size_t end = bulletin.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF at the end";
      break;
    }
    lines.push_back(bulletin.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Every prefix is ESC [ then the attributes, up to the "m".
std::string withoutColourPrefixes(std::string text) {
  // In "\x1b[1;31mHi" the "m" is at 6, so 7 characters go and "Hi" stays.
  for (std::size_t at; (at = text.find('\x1b')) != std::string::npos;)
    text.erase(at, text.find('m', at) - at + 1);
  return text;
}

// A bar's row is its label, blanks, the vertical line, then its blocks
// and nothing else.
ChartBars chartBars(const std::string& bulletin) {
  ChartBars bars;
  const std::vector<std::string> lines = bulletinLines(withoutColourPrefixes(bulletin));
  EXPECT_EQ(lines.size(), 1 + chartLineCount) << "a whole chart";
  EXPECT_EQ(lines.empty() ? "" : lines.back(), bulletinCreditText) << "a whole chart";
  for (const std::string& line : lines) {
    std::size_t rule = line.find(verticalLine);
    if (rule == std::string::npos || rule == 0 || line[0] == ' ') continue;
    // With the vertical line at 4 in "Ab  ", the last non-blank is at 1, so the label is the first
    // 2 characters.
    std::string label = line.substr(0, line.find_last_not_of(' ', rule - 1) + 1);
    std::string blocks = line.substr(rule + 1);
    EXPECT_EQ(blocks, std::string(blocks.size(), block)) << label << "'s bar";
    bars[label] = static_cast<int>(blocks.size());
  }
  return bars;
}

ChartBars barsOf(const ChartBars& named) {
  ChartBars bars;
  // Starting from every label at 0 makes a bar missing from the chart show up as a difference.
  for (const EventKind& kind : eventKinds) bars[std::string(kind.label)] = 0;
  for (const auto& [label, blocks] : named) {
    EXPECT_TRUE(bars.count(label)) << "no kind is labelled " << label;
    bars[label] = blocks;
  }
  return bars;
}

}  // namespace tallyboard::testing
