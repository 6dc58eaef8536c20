#pragma once

#include <signal.h>

#include <string>

struct termios;

namespace tallyboard::exitCleanup {

// What must be undone however the process ends. The signal handlers do it
// for SIGINT, SIGTERM and SIGHUP and then end the process by that signal.
void installSignalHandlers();

// Temporary files to remove if a signal ends the run; returns a slot.
int rememberTemporary(const std::string& path);
void forgetTemporary(int slot);

// The terminal mode to put back if a signal ends the run.
void rememberTerminalMode(int fd, const termios& mode);
void forgetTerminalMode();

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
