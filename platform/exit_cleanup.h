#pragma once

#include <signal.h>

#include <cstdint>
#include <string>

struct termios;

namespace tallyboard::exitCleanup {

// What must be undone however the process ends. For every signal whose
// default action ends the process, the handler removes unfinished
// temporary files, puts the terminal's mode back and resets its
// attributes, then ends the process by that same signal. Ctrl-Z (SIGTSTP)
// puts the terminal's mode back before the process stops, and SIGCONT
// takes the run's mode up again. A signal ignored at start stays ignored.
void installSignalHandlers();

// Temporary files to remove if a signal ends the run; returns a slot.
int rememberTemporary(const std::string& path);
void forgetTemporary(int slot);

// The terminal mode to put back if a signal ends or stops the run, and the
// run's own mode to take up again when it goes on in the foreground. The
// mode is changed only from the foreground, where a change cannot stop
// the process, and put back only while the run's own mode is in force.
void rememberTerminalMode(int fd, const termios& original, const termios& running);
// Puts the original mode back for good, if the run's mode is in force.
void restoreTerminalMode();

// Where the screen is painted, so that a signal can reset its attributes
// (and on a terminal leave the cursor below the picture, where a whole run
// leaves it) even if it cuts a frame short.
void rememberScreen(int fd, bool isTerminal);

// How often the process has gone on after being stopped: whatever was on
// the terminal may have been written over meanwhile.
std::uint64_t continuations();
// How long the process has been stopped by Ctrl-Z, all told.
std::int64_t stoppedNs();

// Keeps the handled signals away while a file and its slot come to exist together.
class SignalBlock {
 public:
  SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  ~SignalBlock();

 private:
  sigset_t previous_;
};

}  // namespace tallyboard::exitCleanup
