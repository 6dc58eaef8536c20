#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logscan/scan_progress.h"

namespace tallyboard::testing {

// A scan's progress as numbers: every line told, and those told one at a
// time, which are the line reader's; and the notes.
struct LineCount : ScanProgress {
  void linesScanned(std::uint64_t count) override {
    lines += count;
    oneByOne += count == 1;
  }
  void note(const std::string& text) override { notes.push_back(text); }
  std::uint64_t lines = 0;
  std::uint64_t oneByOne = 0;
  std::vector<std::string> notes;
};

}  // namespace tallyboard::testing
