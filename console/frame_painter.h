#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/ticker.h"

namespace tallyboard {

// Shows the screen model on a terminal with ECMA-48 sequences. Only cells
// that changed since the last frame are sent, and frames come at most about
// 60 times a second however fast the model changes, so the cost follows
// what the screen shows rather than how much work went on behind it.
// Every frame ends with the attributes reset, so nothing that comes after
// the program inherits its colours. A frame the screen does not take
// within about a second is given up on, and so is every later one while
// the screen takes nothing; the first frame it takes again paints the
// whole screen afresh, as nobody knows what of the lost ones arrived.
class FramePainter : public ScreenObserver {
 public:
  FramePainter(ByteSink& sink, Ticker& ticker) : sink_(sink), ticker_(ticker) {}

  void screenChanged(const TextConsole& console) override;
  bool frameDue() override;
  void showNow(const TextConsole& console) override { paint(console); }
  void paint(const TextConsole& console);  // now, whatever the pace
  // The run's last frame: waited for even on a screen that took nothing lately.
  void paintLast(const TextConsole& console);
  // Paints the whole screen again at once if the process was stopped and
  // has gone on since the last frame: the shell may have written over it.
  void repaintIfResumed(const TextConsole& console);

  static constexpr std::int64_t frameIntervalNs = 1000000000 / 60;
  // The clock is read only every so many changes: reading it per change
  // would cost more than the changes themselves.
  static constexpr unsigned changesPerClockCheck = 256;

 private:
  void show(const TextConsole& console, bool last);
  void paintCell(std::string& frame, int row, int column, const Cell& cell);

  ByteSink& sink_;
  Ticker& ticker_;
  std::array<Cell, screenRows * screenColumns> shown_{};
  bool shownKnown_ = false;
  std::uint64_t clearsShown_ = 0;
  unsigned changesSinceCheck_ = 0;
  bool painted_ = false;
  std::int64_t lastFrameNs_ = 0;
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  int terminalAttributes_ = -1;
  std::uint64_t continuationsShown_ = 0;
  bool screenStalled_ = false;
};

}  // namespace tallyboard
