#pragma once

#include <cstdint>

namespace tallyboard {

// What stopping the run (Ctrl-Z) and going on (fg, bg) have done so far, as
// the painter and the clock of the pause need to know it.
class JobControl {
 public:
  virtual ~JobControl() = default;
  // How often the process has gone on after being stopped: whatever was on
  // the terminal may have been written over meanwhile.
  virtual std::uint64_t continuations() = 0;
  // How long the process has been stopped, all told.
  virtual std::int64_t stoppedNs() = 0;
};

}  // namespace tallyboard
