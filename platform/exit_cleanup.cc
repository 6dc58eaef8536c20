#include "platform/exit_cleanup.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/ticker.h"

namespace tallyboard::exitCleanup {
namespace {

// Every signal whose default action ends the process; the last five are
// the crash signals, which then leave their core as usual.
constexpr int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
                                 SIGABRT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL};
// A run has two temporary files at most; the rest is room to spare.
constexpr int temporarySlots = 4;

struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};

TemporarySlot temporaries[temporarySlots];
std::atomic<bool> terminalSaved{false};
std::atomic<bool> runningModeInForce{false};
int terminalFd = -1;
std::atomic<int> screenFd{-1};
std::atomic<bool> screenIsTerminal{false};
termios originalMode;
termios runningMode;
std::atomic<std::uint64_t> continuedCount{0};
std::atomic<std::int64_t> stoppedAtNs{0};
std::atomic<std::int64_t> stoppedTotalNs{0};

// Attributes reset; on a terminal also the cursor to row 24, column 1.
const char resetAttributes[] = "\x1b[0m";
const char resetAndCursorBelow[] = "\x1b[0m\x1b[24;1H";

bool inForeground() { return ::tcgetpgrp(terminalFd) == ::getpgrp(); }

// From the background a change of mode would stop the process instead.
void putOriginalModeBack() {
  if (terminalSaved.load() && runningModeInForce.load() && inForeground()) {
    ::tcsetattr(terminalFd, TCSANOW, &originalMode);
    runningModeInForce.store(false);
  }
}

// Waits as a stalled frame would, at most about a second, then gives up.
void writeToScreen(const char* text, std::size_t size) {
  int fd = screenFd.load();
  if (fd < 0) return;
  std::int64_t deadline = monotonicNs() + 1000000000;
  while (size > 0) {
    pollfd room{fd, POLLOUT, 0};
    int leftMs = static_cast<int>((deadline - monotonicNs()) / 1000000);
    if (leftMs <= 0 || ::poll(&room, 1, leftMs) <= 0) return;
    ssize_t written = ::write(fd, text, size);
    if (written <= 0 && errno != EAGAIN && errno != EINTR) return;
    if (written > 0) {
      text += written;
      size -= static_cast<std::size_t>(written);
    }
  }
}

void restoreTerminal() {
  putOriginalModeBack();
  if (screenIsTerminal.load()) {
    writeToScreen(resetAndCursorBelow, sizeof resetAndCursorBelow - 1);
  } else {
    writeToScreen(resetAttributes, sizeof resetAttributes - 1);
  }
}

void cleanUpAndEndBySignal(int signalNumber) {
  for (auto& slot : temporaries) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered with the default action once this handler returns
}

void install(int signalNumber, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  ::sigaction(signalNumber, &action, nullptr);
}

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
  return set;
}

void resumeAfterStop(int) {
  int savedErrno = errno;
  std::int64_t stoppedAt = stoppedAtNs.exchange(0);
  if (stoppedAt != 0) stoppedTotalNs.fetch_add(monotonicNs() - stoppedAt);
  // Taking up the mode from the background would stop the process again;
  // a later continue in the foreground takes it up.
  if (terminalSaved.load() && !runningModeInForce.load() && inForeground()) {
    if (::tcsetattr(terminalFd, TCSANOW, &runningMode) == 0) runningModeInForce.store(true);
  }
  continuedCount.fetch_add(1);
  errno = savedErrno;
}

// Stops the way the default action would, with the terminal as the shell
// expects it meanwhile.
void stopWithTerminalRestored(int signalNumber) {
  int savedErrno = errno;
  restoreTerminal();
  stoppedAtNs.store(monotonicNs());
  ::signal(signalNumber, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(signalNumber);  // stopped here until SIGCONT, whose handler goes on
  install(signalNumber, stopWithTerminalRestored, endingSet());
  // An orphaned process group is never stopped and gets no SIGCONT.
  if (stoppedAtNs.load() != 0) resumeAfterStop(signalNumber);
  errno = savedErrno;
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction current {};
  ::sigaction(signalNumber, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

}  // namespace

void installSignalHandlers() {
  const sigset_t mask = endingSet();
  for (int signalNumber : endingSignals) {
    // A signal ignored by whoever started us (nohup, a scheduler) stays ignored.
    if (!ignoredAtStart(signalNumber)) install(signalNumber, cleanUpAndEndBySignal, mask);
  }
  if (!ignoredAtStart(SIGTSTP)) install(SIGTSTP, stopWithTerminalRestored, mask);
  install(SIGCONT, resumeAfterStop, mask);
}

int rememberTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < temporarySlots; ++slot) {
    auto& entry = temporaries[slot];
    if (entry.used.load()) continue;
    std::memcpy(entry.path, path.c_str(), path.size() + 1);
    entry.used.store(true);
    return slot;
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0 && slot < temporarySlots) temporaries[slot].used.store(false);
}

void rememberTerminalMode(int fd, const termios& original, const termios& running) {
  terminalFd = fd;
  originalMode = original;
  runningMode = running;
  terminalSaved.store(true);
  runningModeInForce.store(true);
}

void restoreTerminalMode() {
  SignalBlock block;
  putOriginalModeBack();
  terminalSaved.store(false);
}

void rememberScreen(int fd, bool isTerminal) {
  screenIsTerminal.store(isTerminal);
  screenFd.store(fd);
}

std::uint64_t continuations() { return continuedCount.load(); }

std::int64_t stoppedNs() { return stoppedTotalNs.load(); }

SignalBlock::SignalBlock() {
  sigset_t set = endingSet();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tallyboard::exitCleanup
