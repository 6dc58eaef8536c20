#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/terminal_mode.h"
#include "platform/ticker.h"

namespace tallyboard::signals {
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
  int directoryFd = AT_FDCWD;
  char name[PATH_MAX];
};

struct Screen {
  int fd = -1;
  WriteWay way;
  char lastWords[64];
  std::size_t lastWordsSize = 0;
};

TemporarySlot temporaries[temporarySlots];
Screen screen;
std::atomic<bool> screenKnown{false};
std::atomic<std::uint64_t> continuedCount{0};
std::atomic<std::int64_t> stoppedAtNs{0};
std::atomic<std::int64_t> stoppedTotalNs{0};

// Every handled signal, held off in each handler so that none of them
// interleave, and by SignalBlock.
sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

void install(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handledSet();
  ::sigaction(signalNumber, &action, nullptr);
}

void setBlocked(int how, int signalNumber) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  ::sigprocmask(how, &set, nullptr);
}

// Only where SIGCONT is held off, as in every handler here.
bool continuePending() {
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  return sigismember(&pending, SIGCONT) == 1;
}

// The screen's last words, only while the screen is this run's to write on.
void leaveLastWords() {
  if (!screenKnown.load()) return;
  std::string_view bytes(screen.lastWords, screen.lastWordsSize);
  writeBefore(screen.fd, screen.way, bytes, monotonicNs() + stalledScreenNs);
}

void cleanUpAndEndBySignal(int signalNumber) {
  for (auto& slot : temporaries) {
    if (slot.used.load()) ::unlinkat(slot.directoryFd, slot.name, 0);
  }
  terminalMode::putOriginalModeBack();
  leaveLastWords();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered with the default action once this handler returns
}

void resumeAfterStop(int) {
  int savedErrno = errno;
  std::int64_t stoppedAt = stoppedAtNs.exchange(0);
  if (stoppedAt != 0) stoppedTotalNs.fetch_add(monotonicNs() - stoppedAt);
  terminalMode::takeUpRunModeAgain();
  continuedCount.fetch_add(1);
  errno = savedErrno;
}

// Stops the way the default action would, with the terminal as the shell
// expects it meanwhile. The stop is raised first and held off until the
// end: a continue (fg, bg) from then on takes it back, so a shell that saw
// the job stop before this process did (a script that runs the program)
// and sent it on at once cannot leave it stopped for good. A continue that
// came since this handler began waits, held off, in the pending set; only
// one that comes between that look and the raise is lost with the stop's
// raise, a window of one system call.
void stopWithTerminalRestored(int signalNumber) {
  int savedErrno = errno;
  ::signal(signalNumber, SIG_DFL);
  if (!continuePending()) {
    ::kill(::getpid(), signalNumber);
    terminalMode::putOriginalModeBack();
    leaveLastWords();
    std::int64_t notStopped = 0;
    stoppedAtNs.compare_exchange_strong(notStopped, monotonicNs());
    setBlocked(SIG_UNBLOCK, signalNumber);  // stopped here until SIGCONT
    setBlocked(SIG_BLOCK, signalNumber);
    // SIGCONT's handler runs once this one returns; but an orphaned process
    // group is never stopped and gets no SIGCONT.
    if (!continuePending()) resumeAfterStop(SIGCONT);
  }
  install(signalNumber, stopWithTerminalRestored);
  errno = savedErrno;
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction current {};
  ::sigaction(signalNumber, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

}  // namespace

void installSignalHandlers() {
  for (int signalNumber : endingSignals) {
    // A signal ignored by whoever started us (nohup, a scheduler) stays ignored.
    if (!ignoredAtStart(signalNumber)) install(signalNumber, cleanUpAndEndBySignal);
  }
  if (!ignoredAtStart(SIGTSTP)) install(SIGTSTP, stopWithTerminalRestored);
  install(SIGCONT, resumeAfterStop);
}

int rememberTemporary(int directoryFd, const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < temporarySlots; ++slot) {
    auto& entry = temporaries[slot];
    if (entry.used.load()) continue;
    entry.directoryFd = directoryFd;
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.used.store(true);
    return slot;
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0 && slot < temporarySlots) temporaries[slot].used.store(false);
}

void rememberScreen(int fd, const WriteWay& way, std::string_view lastWords) {
  SignalBlock block;
  screenKnown.store(false);
  screen.fd = fd;
  screen.way = way;
  screen.lastWordsSize = std::min(lastWords.size(), sizeof screen.lastWords);
  std::memcpy(screen.lastWords, lastWords.data(), screen.lastWordsSize);
  screenKnown.store(true);
}

SignalBlock::SignalBlock() {
  sigset_t set = handledSet();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tallyboard::signals

namespace tallyboard {

std::uint64_t SignalJobControl::continuations() { return signals::continuedCount.load(); }

std::int64_t SignalJobControl::stoppedNs() { return signals::stoppedTotalNs.load(); }

}  // namespace tallyboard
