// Everything the program does to the terminal, in one list.
//
// Escape sequences (ECMA-48), all of them sent by FramePainter except the last:
//   ESC [ 0 m              reset the attributes: at the end of every frame, so
//                          nothing after the program inherits its colours, and
//                          before a whole-screen repaint
//   ESC [ H  ESC [ 2 J     cursor home and erase the screen, for a screen that
//                          was cleared, for the first frame after a continue
//                          (fg) and after a frame the screen did not take
//   ESC [ row ; col H      cursor position, before the cells that changed and
//                          to leave the cursor where the model has it
//   ESC [ 0 ; fg ; bg m    a cell's colours: 30-37 or 90-97 on 40-47
//   ESC [ 0 m ESC [ 24 ; 1 H
//                          from a signal handler (lastWordsOnSignal): colours
//                          reset after a frame cut short, on a terminal the
//                          cursor below the picture where a whole run leaves it
// Nothing else: no alternate screen, no cursor hiding, no title.
//
// Terminal modes (termios), only on a terminal that is stdin and only from
// the foreground:
//   ECHO and ICANON off, VMIN 1, VTIME 0, with TCSANOW so that keys typed
//   before stay queued: set by TerminalKeyboard when it is made; undone by its
//   destructor (terminalMode::leaveRunMode), by the handler of every signal
//   that ends the run, and before the process stops on Ctrl-Z, whoever holds
//   the terminal then; taken up again by SIGCONT's handler when the run goes
//   on in the foreground, and then undone the same ways. A run sent on with
//   bg neither changes the mode nor writes to the terminal (no frame, no
//   last words) while another process group holds it, so it ends by itself
//   even with stty tostop; fg paints the whole screen again.
// The screen itself (stdout) gets a file description of its own (FdSink),
// with O_NONBLOCK, so that the shell's description is never changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/job_control.h"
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
// The bytes a signal leaves on the screen, from the list above.
std::string lastWordsOnSignal(bool terminal);
// Hands the screen and its last words to the signal handlers.
void leaveLastWordsOnSignal(const FdSink& screen);

class FramePainter : public ScreenObserver {
 public:
  FramePainter(ByteSink& sink, Ticker& ticker, JobControl& jobs)
      : sink_(sink), ticker_(ticker), jobs_(jobs) {}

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
  JobControl& jobs_;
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
