#pragma once

#include <cstdint>

namespace tallyboard {

// Told how many lines went by, so that the scan itself never draws.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual void linesScanned(std::uint64_t count) = 0;
  // More of the log is about to be read, which may take a while.
  virtual void beforeRead() {}
  // The log has nothing to read yet: the wait may be long.
  virtual void waitingForLog() {}
};

class NoScanProgress : public ScanProgress {
 public:
  void linesScanned(std::uint64_t) override {}
};

}  // namespace tallyboard
