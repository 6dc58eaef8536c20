#include "logscan/progress_banner.h"

namespace tallyboard {

BannerPlace nextBannerPlace(RandomSequence& sequence) {
  BannerPlace place{};
  place.row = sequence.nextBelow(23);
  if (place.row < 5) place.row = 10;
  place.column = sequence.nextBelow(70);
  if (place.column == 0) place.column = 1;
  place.colour = sequence.nextBelow(15);
  if (place.colour == 0) place.colour = 1;
  return place;
}

void ProgressBanner::showBanner() {
  BannerPlace place = nextBannerPlace(sequence_);
  console_.setColour(place.colour, 0);
  console_.moveTo(place.row, place.column);
  console_.writeLine(bannerText);
}

}  // namespace tallyboard
