#include "platform/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace tallyboard::terminalMode {
namespace {

int terminalFd = -1;
termios originalMode;
termios runMode;
std::atomic<bool> remembered{false};
std::atomic<bool> runModeInForce{false};

// Whatever signal handler or code path changes the mode, it does so with
// SIGTTOU held off and the handled signals out of the way.
class ModeChange {
 public:
  ModeChange() {
    sigset_t set;
    sigfillset(&set);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ModeChange(const ModeChange&) = delete;
  ModeChange& operator=(const ModeChange&) = delete;
  ~ModeChange() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

}  // namespace

bool inForeground(int fd) { return ::isatty(fd) && ::tcgetpgrp(fd) == ::getpgrp(); }

// A terminal that is not this process's answers with an error: no job
// control applies to it.
bool inBackground(int fd) {
  pid_t foreground = ::tcgetpgrp(fd);
  return foreground >= 0 && foreground != ::getpgrp();
}

bool enterRunMode(int fd) {
  ModeChange change;
  if (!inForeground(fd) || ::tcgetattr(fd, &originalMode) < 0) return false;
  runMode = originalMode;
  runMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  runMode.c_cc[VMIN] = 1;
  runMode.c_cc[VTIME] = 0;
  terminalFd = fd;
  // TCSANOW, not TCSAFLUSH: keys already typed belong to whoever reads next.
  if (::tcsetattr(fd, TCSANOW, &runMode) < 0) return false;
  runModeInForce.store(true);
  remembered.store(true);
  return true;
}

void leaveRunMode() {
  ModeChange change;
  putOriginalModeBack();
  remembered.store(false);
}

void putOriginalModeBack() {
  if (!remembered.load() || !runModeInForce.load()) return;
  ModeChange change;
  ::tcsetattr(terminalFd, TCSANOW, &originalMode);
  runModeInForce.store(false);
}

void takeUpRunModeAgain() {
  // Checked with every signal held off: no stop can hand the terminal to
  // the shell between the check and the change.
  ModeChange change;
  if (!remembered.load() || runModeInForce.load() || !inForeground(terminalFd)) return;
  if (::tcsetattr(terminalFd, TCSANOW, &runMode) == 0) runModeInForce.store(true);
}

}  // namespace tallyboard::terminalMode
