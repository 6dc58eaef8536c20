/*
 * Checks the chart's bar lengths, its exact bytes and the match between its two variants. Expected
 * lines are spelled out as literals where the layout matters, and whole charts go through
 * bulletinOf to chartBars, whose result is compared with the expected bars. Line indexes follow
 * the layout: spacers at 4, 6 and so on, bars at 5, 7 and so on.
 */
#include "bulletin/usage_chart.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/testing/bulletin_text.h"

namespace tallyboard {
namespace {

using testing::barsOf;
using testing::chartBars;
using testing::withoutColourPrefixes;

// The chart as the bulletin writer puts it into a file.
std::string bulletinOf(const std::vector<std::string>& lines) {
  // The hex escape ends at L, which is no hex digit, so this is byte 1, the letter L and a line
  // end.
  std::string bulletin = "\x01L\r\n";
  for (const std::string& line : lines) bulletin += line + "\r\n";
  return bulletin;
}

constexpr CalendarDate day{1994, 12, 21};
constexpr Count mostCounted = std::numeric_limits<Count>::max();

UsageTallies allTallies(Count value) {
  UsageTallies tallies;
  for (const EventKind& kind : eventKinds) tallies.*kind.field = value;
  return tallies;
}

TEST(BarBlocks, OneBlockPerEventUpToAFullBar) {
  struct Case {
    Count tally;
    int blocks;
  };
  // 66, 67 and 68 stand around the cap; 32768 and 2^32 would come out negative or 0 if a tally
  // were cut to 16 or 32 bits on the way.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{66, 66}, Case{67, 67}, Case{68, 67}, Case{30000, 67},
                 Case{32768, 67}, Case{std::uint64_t{1} << 32, 67}, Case{mostCounted, 67}}) {
    EXPECT_EQ(barBlocks(c.tally), c.blocks) << c.tally;
  }
}

TEST(ChartLines, AllZeroChartByteForByte) {
  auto plain = chartLines({}, day, ChartVariant::plain);
  // Four lines on top, two for each of seven kinds, two below: 4 + 14 + 2 = 20.
  ASSERT_EQ(plain.size(), 20u);
  EXPECT_EQ(chartBars(bulletinOf(plain)), barsOf());
  EXPECT_EQ(chartBars(bulletinOf(chartLines({}, day, ChartVariant::colour))), barsOf());

  EXPECT_EQ(plain[0], std::string(23, ' ') + "BBS Usage Statistics for 12-21-1994");
  EXPECT_EQ(plain[0].size(), 58u);
  EXPECT_EQ(plain[0].substr(48), "12-21-1994") << "the date in columns 49 to 58";
  EXPECT_EQ(plain[1], "");
  EXPECT_EQ(plain[2], "                 10        20        30        40        50         60+");
  EXPECT_EQ(plain[3], "        \xda" + std::string(68, '\xc1'));
  const char* labels[] = {"Callers ", "C-Drops ", "Doors   ", "Messages",
                          "DNLoads ", "UPLoads ", "New User"};
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(plain[4 + 2 * row], "        \xb3");
    EXPECT_EQ(plain[5 + 2 * row], std::string(labels[row]) + "\xb3");
  }
  EXPECT_EQ(plain[18], "");
  EXPECT_EQ(plain[19], bulletinCreditText);
  EXPECT_EQ(plain[19].substr(0, 5), "     ");
}

TEST(ChartLines, ColourLinesCarryTheirPrefixes) {
  auto colour = chartLines({}, day, ChartVariant::colour);
  EXPECT_EQ(colour[0].substr(0, 10), "\x1b[1;31;40m");
  EXPECT_EQ(colour[2].substr(0, 10), "\x1b[1;37;40m");
  EXPECT_EQ(colour[3].substr(0, 10), "\x1b[1;30;40m");
  EXPECT_EQ(colour[4], "\x1b[1;30;40m        \xb3");
  EXPECT_EQ(colour[5], "\x1b[1;33;40mCallers \x1b[1;30;40m\xb3");
  EXPECT_EQ(colour.back(), "\x1b[0;37;40m" + std::string(bulletinCreditText));
}

TEST(ChartLines, BarsHaveOneBlockPerEventEachWithItsCyanPrefix) {
  UsageTallies tallies{3, 1, 0, 0, 0, 0, 0};
  auto plain = chartLines(tallies, day, ChartVariant::plain);
  auto colour = chartLines(tallies, day, ChartVariant::colour);
  EXPECT_EQ(plain[5], "Callers \xb3\xb1\xb1\xb1");
  // 10 bytes of prefix, 8 of label, 10 of prefix, 1 for the vertical line, then 3 blocks of 11
  // bytes each with their prefix: 62.
  EXPECT_EQ(colour[5].size(), 62u);
  EXPECT_EQ(colour[7], "\x1b[1;33;40mC-Drops \x1b[1;30;40m\xb3\x1b[1;36;40m\xb1");
}

TEST(ChartLines, FullBarsAreNeverFolded) {
  for (Count tally : {Count{67}, Count{68}, Count{40000}, mostCounted}) {
    auto plain = chartLines(allTallies(tally), day, ChartVariant::plain);
    auto colour = chartLines(allTallies(tally), day, ChartVariant::colour);
    for (std::size_t row = 0; row < eventKinds.size(); ++row) {
      EXPECT_EQ(plain[5 + 2 * row].size(), 76u);
      // The same 29 bytes before the bar and 67 * 11 = 737 in it make 766; the plain row is 8 + 1
      // + 67 = 76.
      EXPECT_EQ(colour[5 + 2 * row].size(), 766u);
    }
    testing::ChartBars full;
    for (const EventKind& kind : eventKinds) full[std::string(kind.label)] = 67;
    EXPECT_EQ(chartBars(bulletinOf(plain)), full);
    EXPECT_EQ(chartBars(bulletinOf(colour)), full);
  }
}

TEST(ChartLines, ColourLinesWithoutTheirPrefixesAreThePlainLines) {
  // Empty, partial, exactly full and capped bars, so the variants are compared both with and
  // without blocks in a row.
  for (const UsageTallies& tallies :
       {UsageTallies{}, UsageTallies{5, 0, 12, 67, 1, 300, 2}, allTallies(40000)}) {
    auto plain = chartLines(tallies, CalendarDate{2003, 1, 2}, ChartVariant::plain);
    auto colour = chartLines(tallies, CalendarDate{2003, 1, 2}, ChartVariant::colour);
    for (std::size_t i = 0; i < plain.size(); ++i)
      EXPECT_EQ(withoutColourPrefixes(colour[i]), plain[i]) << i;
  }
}

}  // namespace
}  // namespace tallyboard
