#pragma once

#include <cstdint>

namespace tallyboard {

// The keyboard as the pause sees it: keys are counted, never read, so a key
// that ends the pause stays pending for whatever reads the terminal next.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual int pendingKeys() = 0;
  // Returns when the timeout has passed, or earlier when a key may have come.
  virtual void waitForKey(std::int64_t timeoutNs) = 0;
};

}  // namespace tallyboard
