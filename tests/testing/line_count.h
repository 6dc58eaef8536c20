#pragma once

#include <cstdint>

#include "logscan/scan_progress.h"

namespace tallyboard::testing {

// A scan's progress as numbers: every line told, and those told one at a
// time, which are the line reader's.
struct LineCount : ScanProgress {
  void linesScanned(std::uint64_t count) override {
    lines += count;
    oneByOne += count == 1;
  }
  std::uint64_t lines = 0;
  std::uint64_t oneByOne = 0;
};

}  // namespace tallyboard::testing
