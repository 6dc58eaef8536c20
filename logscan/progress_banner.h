#pragma once

#include <string_view>

#include "console/text_console.h"
#include "logscan/random_sequence.h"

namespace tallyboard {

inline constexpr std::string_view bannerText = "Brambleco";

struct BannerPlace {
  int row;
  int column;
  int colour;
  bool operator==(const BannerPlace&) const = default;
};

// Three draws: row 5 to 22, column 1 to 69, colour 1 to 14.
BannerPlace nextBannerPlace(RandomSequence& sequence);

class ProgressBanner {
 public:
  ProgressBanner(TextConsole& console, RandomSequence& sequence)
      : console_(console), sequence_(sequence) {}
  void showBanner();

 private:
  TextConsole& console_;
  RandomSequence& sequence_;
};

}  // namespace tallyboard
