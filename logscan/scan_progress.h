#pragma once

#include <cstdint>

namespace tallyboard {

// Told how many lines went by, so that the scan itself never draws.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual void linesScanned(std::uint64_t count) = 0;
};

class NoScanProgress : public ScanProgress {
 public:
  void linesScanned(std::uint64_t) override {}
};

}  // namespace tallyboard
