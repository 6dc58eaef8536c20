/*
 * Pins the generator's exact states and the places drawn from them, then checks the deferred
 * painting against a screen painted one banner at a time. The generator tests also hold single
 * steps, skip and stepBack to one another, because the backwards painting rests on their
 * agreement. The painting tests compare cells, cursor, generator state and the colour left in
 * force.
 */
#include "logscan/progress_banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/screen_layout.h"
#include "logscan/random_sequence.h"

namespace tallyboard {
namespace {

TEST(RandomSequence, FirstStatesAndDraws) {
  RandomSequence sequence;
  EXPECT_EQ(RandomSequence::scaled(sequence.step(), 23), 16);
  EXPECT_EQ(sequence.state(), 0xB49EC3u);
  EXPECT_EQ(RandomSequence::scaled(sequence.step(), 70), 37);
  EXPECT_EQ(sequence.state(), 0x888E7Au);
  EXPECT_EQ(RandomSequence::scaled(sequence.step(), 15), 8);
  EXPECT_EQ(sequence.state(), 0x945B55u);
}

// Seeds the generator so that its next step leaves `state`.
RandomSequence steppingTo(std::uint32_t state) {
  // Tries the 2^24 states in turn. The probe is stepped while the candidate stays one step short,
  // so the caller's own step lands on the wanted state.
  for (std::uint32_t previous = 0; previous <= RandomSequence::stateMask; ++previous) {
    RandomSequence probe(previous);
    RandomSequence candidate(previous);
    probe.step();
    if (probe.state() == state) return candidate;
  }
  ADD_FAILURE() << "no predecessor";
  return RandomSequence();
}

TEST(RandomSequence, ScaledDrawsAreExactBelowTheirBoundaries) {
  struct Case {
    std::uint32_t state;
    int limit;
    int draw;
  };
  // 0x42C859 * 23 is 1 short of 6 * 2^24 and 0x875075 * 70 is 2 short of 37 * 2^24, so rounding up
  // would give 6 and 37 instead of 5 and 36.
  for (Case c : {Case{0x42C859, 23, 5}, Case{0x875075, 70, 36}, Case{0, 23, 0}, Case{0, 70, 0},
                 Case{0xFFFFFF, 15, 14}}) {
    RandomSequence sequence = steppingTo(c.state);
    EXPECT_EQ(RandomSequence::scaled(sequence.step(), c.limit), c.draw) << std::hex << c.state;
    if (c.state == 0) {
      sequence.step();
      EXPECT_EQ(sequence.state(), 0xC39EC3u) << "the step after state 0";
    }
  }
}

TEST(RandomSequence, HasTheFullPeriod) {
  RandomSequence sequence;
  std::uint32_t steps = 0;
  // The bound ends the loop at 2^24 + 1 steps should the initial state not come back, so the test
  // fails instead of hanging.
  do {
    sequence.step();
    ++steps;
  } while (sequence.state() != RandomSequence::initialState && steps <= (1u << 24));
  EXPECT_EQ(steps, 1u << 24);
}

TEST(ProgressBanner, FirstBannersOfEveryRun) {
  std::vector<BannerPlace> expected = {{16, 37, 8}, {6, 21, 11}, {10, 53, 12}, {16, 3, 6},
                                       {19, 55, 5}, {22, 61, 1}, {21, 25, 7},  {17, 3, 8}};
  RandomSequence sequence;
  for (const auto& place : expected) EXPECT_EQ(nextBannerPlace(sequence), place);
  // Eight are drawn above; these 33 bring it to 41.
  for (int n = 9; n < 42; ++n) nextBannerPlace(sequence);
  EXPECT_EQ(nextBannerPlace(sequence), (BannerPlace{10, 1, 8})) << "the 42nd";
}

TEST(ProgressBanner, StaysInsideItsRowsColumnsAndColours) {
  RandomSequence sequence;
  int lowestRow = 25, highestRow = 0;
  for (int n = 0; n < 100000; ++n) {
    BannerPlace place = nextBannerPlace(sequence);
    lowestRow = std::min(lowestRow, place.row);
    highestRow = std::max(highestRow, place.row);
    ASSERT_GE(place.row, 5);
    ASSERT_LE(place.row, 22);
    ASSERT_GE(place.column, 1);
    ASSERT_LE(place.column, 69);
    ASSERT_GE(place.colour, 1);
    ASSERT_LE(place.colour, 14);
  }
  EXPECT_EQ(lowestRow, 5) << "the first of the banners' rows is theirs too";
  EXPECT_EQ(highestRow, 22);
}

TEST(RandomSequence, SkipsAndStepsBackExactly) {
  // 3 * 1048577 is the draws of one line more than linesBeforeDrawing; 2^24 steps go round the
  // whole period, back to the start.
  for (std::uint64_t steps : {0ull, 1ull, 2ull, 3ull, 1000ull, 3ull * 1048577, 16777216ull}) {
    RandomSequence stepped, skipped;
    for (std::uint64_t i = 0; i < steps; ++i) stepped.step();
    skipped.skip(steps);
    EXPECT_EQ(skipped.state(), stepped.state()) << steps;
  }
  RandomSequence sequence(0x42C859);
  for (int i = 0; i < 1000; ++i) sequence.step();
  for (int i = 0; i < 1000; ++i) sequence.stepBack();
  EXPECT_EQ(sequence.state(), 0x42C859u);
}

TEST(ProgressBanner, WritesTheNameAndEndsTheLine) {
  TextConsole console;
  console.clear();
  RandomSequence sequence;
  ProgressBanner banner(console, sequence);
  banner.linesScanned(1);
  banner.bringScreenUpToDate();
  // The first banner of a fresh sequence is {16, 37, 8}, so the cursor ends on row 17.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(console.cell(16, 37 + i),
              (Cell{static_cast<unsigned char>(bannerText[i]), colour::darkGrey, colour::black}));
  }
  EXPECT_EQ(console.row(), 17);
  EXPECT_EQ(console.column(), 1);
}

// Banners drawn late, newest first, must leave what drawing each in turn leaves.
TEST(ProgressBanner, ScreenIsAsIfEveryBannerWereDrawnInTurn) {
  // 5000 banners write 45000 characters into 1386 cells, so most are painted over. The last count
  // draws once inside linesScanned and leaves 7 lines for the destructor.
  for (std::uint64_t lines :
       std::vector<std::uint64_t>{0, 1, 2, 8, 42, 5000, ProgressBanner::linesBeforeDrawing + 7}) {
    TextConsole inTurn;
    inTurn.clear();
    RandomSequence reference;
    for (std::uint64_t n = 0; n < lines; ++n) {
      BannerPlace place = nextBannerPlace(reference);
      inTurn.setColour(place.colour, 0);
      inTurn.moveTo(place.row, place.column);
      inTurn.writeLine(bannerText);
    }
    TextConsole late;
    late.clear();
    RandomSequence sequence;
    {
      // Ends with the block, so its destructor draws what is still pending before the screens are
      // compared.
      ProgressBanner banner(late, sequence);
      for (std::uint64_t n = 0; n < lines; ++n) banner.linesScanned(1);
    }
    EXPECT_EQ(late.cells(), inTurn.cells()) << lines;
    EXPECT_EQ(late.row(), inTurn.row()) << lines;
    EXPECT_EQ(late.column(), inTurn.column()) << lines;
    EXPECT_EQ(sequence.state(), reference.state()) << lines;
    // The colour in force shows only in what is written next.
    late.write("x");
    inTurn.write("x");
    EXPECT_EQ(late.cells(), inTurn.cells()) << "the colour in force, " << lines;
  }
}

}  // namespace
}  // namespace tallyboard
