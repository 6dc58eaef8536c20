#pragma once

#include "console/keyboard.h"

namespace tallyboard {

// Standard input. On a terminal in the foreground, typing is not echoed
// and keys count as soon as they are pressed, until this object goes away
// (or a signal ends the run). Anything else on stdin is left alone, and
// waiting is a plain wait.
class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd);
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  ~TerminalKeyboard() override;

  int pendingKeys() override;
  void waitForKey(std::int64_t timeoutNs) override;

 private:
  int fd_;
  bool watching_;
};

}  // namespace tallyboard
