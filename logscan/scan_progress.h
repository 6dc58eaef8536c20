#pragma once

#include <cstdint>
#include <string>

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
  // A word for the operator on how the log is read, once for each log.
  virtual void note(const std::string& /*text*/) {}
};

class NoScanProgress : public ScanProgress {
 public:
  void linesScanned(std::uint64_t) override {}
};

}  // namespace tallyboard
