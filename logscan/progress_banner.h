#pragma once

#include <cstdint>
#include <string_view>

#include "console/text_console.h"
#include "logscan/random_sequence.h"
#include "logscan/scan_progress.h"

namespace tallyboard {

inline constexpr std::string_view bannerText = "Brambleco";

struct BannerPlace {
  int row;
  int column;
  int colour;
  bool operator==(const BannerPlace&) const = default;
};

// From the three states the banner's draws leave: row 5 to 22, column 1 to
// 69, colour 1 to 14.
BannerPlace bannerPlaceFrom(std::uint32_t rowState, std::uint32_t columnState,
                            std::uint32_t colourState);
BannerPlace nextBannerPlace(RandomSequence& sequence);

// One banner per log line, drawn where and in the colour its three draws
// say. A busy log has millions of lines and no frame can show more than
// the last banners to cover each cell, so the banners are counted as the
// lines come and drawn when the screen is brought up to date: newest first,
// each only where no newer one stands, until every cell a banner can reach
// is taken. The screen then holds exactly what drawing every banner in turn
// would have left, cursor and colour included.
class ProgressBanner : public ScanProgress {
 public:
  ProgressBanner(TextConsole& console, RandomSequence& sequence)
      : console_(console), sequence_(sequence) {}
  ProgressBanner(const ProgressBanner&) = delete;
  ProgressBanner& operator=(const ProgressBanner&) = delete;
  ~ProgressBanner() override;  // a scan cut short still leaves its banners shown

  // One banner for each line.
  void linesScanned(std::uint64_t count) override {
    linesNotDrawn_ += count;
    if (linesNotDrawn_ >= linesBeforeDrawing) bringScreenUpToDate();
  }
  void bringScreenUpToDate();
  // The screen shows what the lines so far drew, whenever the scan waits.
  void beforeRead() override {
    if (console_.frameDue()) waitingForLog();
  }
  void waitingForLog() override {
    bringScreenUpToDate();
    console_.showNow();
  }

  // About a hundredth of a second of scanning between screen updates.
  static constexpr std::uint64_t linesBeforeDrawing = 1 << 20;

 private:
  TextConsole& console_;
  RandomSequence& sequence_;
  std::uint64_t linesNotDrawn_ = 0;
};

}  // namespace tallyboard
