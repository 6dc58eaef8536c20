/*
 * Turns generator states into banner places, and paints a count of pending lines as the banners
 * those lines would have drawn. Drawing forwards and painting backwards share one mapping from
 * states to places. The sequence must end where three steps per line would leave it, since the
 * next batch goes on from there.
 */
#include "logscan/progress_banner.h"

#include <bitset>

#include "console/screen_layout.h"

namespace tallyboard {

namespace {

constexpr int firstRow = screenLayout::firstBannerRow;
constexpr int rows = screenLayout::lastBannerRow - firstRow + 1;
constexpr int columns = 69 + static_cast<int>(bannerText.size()) - 1;
constexpr int reachableCells = rows * columns;

}  // namespace

BannerPlace bannerPlaceFrom(std::uint32_t rowState, std::uint32_t columnState,
                            std::uint32_t colourState) {
  BannerPlace place{};
  // Draws 0 to 22; those above the banners' rows move to row 10.
  place.row = RandomSequence::scaled(rowState, screenLayout::lastBannerRow + 1);
  if (place.row < firstRow) place.row = 10;
  place.column = RandomSequence::scaled(columnState, 70);
  if (place.column == 0) place.column = 1;
  place.colour = RandomSequence::scaled(colourState, 15);
  if (place.colour == 0) place.colour = 1;
  return place;
}

BannerPlace nextBannerPlace(RandomSequence& sequence) {
  // Taken in separate statements because C++ leaves the order of evaluating arguments open, and
  // the draws must go row, column, colour.
  std::uint32_t rowState = sequence.step();
  std::uint32_t columnState = sequence.step();
  return bannerPlaceFrom(rowState, columnState, sequence.step());
}

ProgressBanner::~ProgressBanner() {
  try {
    bringScreenUpToDate();
  } catch (...) {
    // Unwinding already; the failure on its way to the trap matters more.
  }
}

void ProgressBanner::bringScreenUpToDate() {
  // Without this, an empty batch would move the cursor to row 1 and set colour 0.
  if (linesNotDrawn_ == 0) return;
  sequence_.skip(3 * linesNotDrawn_);
  // A copy walks back, so the shared sequence keeps its new state. Colour was drawn last and so
  // comes out first.
  RandomSequence backwards(sequence_.state());
  std::bitset<reachableCells> taken;
  int cellsTaken = 0;
  BannerPlace newest{};
  for (std::uint64_t n = 0; n < linesNotDrawn_ && cellsTaken < reachableCells; ++n) {
    std::uint32_t colourState = backwards.state();
    backwards.stepBack();
    std::uint32_t columnState = backwards.state();
    backwards.stepBack();
    BannerPlace place = bannerPlaceFrom(backwards.state(), columnState, colourState);
    backwards.stepBack();
    if (n == 0) newest = place;
    for (int i = 0; i < static_cast<int>(bannerText.size()); ++i) {
      // Row 5, column 1 gives 0; row 22, column 69 with i = 8 gives 17 * 77 + 76 = 1385, the last
      // of 1386 cells.
      const int offset = (place.row - firstRow) * columns + place.column - 1 + i;
      const auto cell = static_cast<std::size_t>(offset);
      if (taken[cell]) continue;
      taken.set(cell);
      ++cellsTaken;
      console_.setColour(place.colour, colour::black);
      console_.moveTo(place.row, place.column + i);
      console_.write(bannerText.substr(static_cast<std::size_t>(i), 1));
    }
  }
  linesNotDrawn_ = 0;
  // Where writing the newest banner and ending its line leaves the cursor.
  console_.setColour(newest.colour, colour::black);
  console_.moveTo(newest.row + 1, 1);
}

}  // namespace tallyboard
