#include "platform/exit_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tallyboard::exitCleanup {
namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int temporarySlots = 4;

struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};

TemporarySlot temporaries[temporarySlots];
std::atomic<bool> terminalSaved{false};
int terminalFd = -1;
termios terminalMode;

const char resetAttributes[] = "\x1b[0m";

void undoAndDie(int signalNumber) {
  for (auto& slot : temporaries) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  if (terminalSaved.load()) ::tcsetattr(terminalFd, TCSANOW, &terminalMode);
  ssize_t ignored = ::write(STDOUT_FILENO, resetAttributes, sizeof resetAttributes - 1);
  (void)ignored;
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered with the default action once this handler returns
}

sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : handledSignals) sigaddset(&set, signalNumber);
  return set;
}

}  // namespace

void installSignalHandlers() {
  for (int signalNumber : handledSignals) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    // A signal ignored by whoever started us (nohup, a scheduler) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = undoAndDie;
    action.sa_mask = handledSet();
    ::sigaction(signalNumber, &action, nullptr);
  }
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

void rememberTerminalMode(int fd, const termios& mode) {
  terminalFd = fd;
  terminalMode = mode;
  terminalSaved.store(true);
}

void forgetTerminalMode() { terminalSaved.store(false); }

SignalBlock::SignalBlock() {
  sigset_t set = handledSet();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tallyboard::exitCleanup
