#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ticker.h"
#include "tests/testing/fake_services.h"

namespace tallyboard::testing {
namespace {

// As a shell starts a job: every signal at its default action, none held off.
void freshSignals() {
  for (int signalNumber : {SIGHUP, SIGTERM, SIGUSR1, SIGTSTP, SIGCONT})
    ::signal(signalNumber, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The handlers are the process's own: each case runs in a child, which
// reports what it saw by its exit status or by the signal that ended it.
// A child that stops is sent on, as by fg.
template <typename Body>
int inChild(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);  // a group of its own, with its parent outside: Ctrl-Z stops it
    freshSignals();
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status))
    ::kill(child, SIGCONT);
  return status;
}

std::string endOf(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

std::string readAll(int fd) {
  std::string bytes;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

bool exists(const char* name) { return std::filesystem::exists(name); }

// Four slots: a fifth temporary waits for a forgotten one's slot, and a
// signal removes exactly those remembered at the time.
TEST(SignalSlots, ASignalRemovesTheTemporariesStillRememberedAndEndsByThatSignal) {
  ScratchDirectory scratch;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) writeFile(name, "temporary");
  int status = inChild([] {
    signals::installSignalHandlers();
    int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    signals::rememberTemporary(here, "a");
    int b = signals::rememberTemporary(here, "b");
    int c = signals::rememberTemporary(here, "c");
    signals::rememberTemporary(AT_FDCWD, "d");
    if (signals::rememberTemporary(here, "e") != -1) ::_exit(10);
    signals::forgetTemporary(b);
    signals::forgetTemporary(-1);  // a slot never given: nothing else is forgotten
    signals::forgetTemporary(4);
    // A name longer than the room kept for it takes no free slot.
    if (signals::rememberTemporary(here, std::string(PATH_MAX, 'f')) != -1) ::_exit(11);
    if (signals::rememberTemporary(here, "f") < 0) ::_exit(12);
    signals::forgetTemporary(c);
    ::raise(SIGTERM);
    ::_exit(13);
  });
  EXPECT_EQ(endOf(status), "signal " + std::to_string(SIGTERM));
  std::string kept;
  for (const char* name : {"a", "b", "c", "d", "e", "f"})
    if (exists(name)) kept += name;
  EXPECT_EQ(kept, "bce");
}

TEST(SignalSlots, ASignalIgnoredAtStartStaysIgnored) {
  ScratchDirectory scratch;
  writeFile("a", "temporary");
  int status = inChild([] {
    ::signal(SIGHUP, SIG_IGN);
    signals::installSignalHandlers();
    signals::rememberTemporary(AT_FDCWD, "a");
    ::raise(SIGHUP);
    ::raise(SIGUSR1);
  });
  EXPECT_EQ(endOf(status), "signal " + std::to_string(SIGUSR1)) << "SIGHUP let it live on";
  EXPECT_FALSE(exists("a")) << "removed by SIGUSR1's handler";
}

// The last words of the screen remembered last, cut to the room kept for
// them, reach the screen when a signal ends the run and when Ctrl-Z stops it.
TEST(SignalSlots, TheLastWordsOfTheScreenRememberedLastAreLeftByEachSignal) {
  const std::string long100(100, 'x');
  for (int signalNumber : {SIGTERM, SIGTSTP}) {
    int screen[2];
    ASSERT_EQ(::pipe(screen), 0);
    int status = inChild([&] {
      ::close(screen[0]);
      signals::installSignalHandlers();
      signals::rememberScreen(screen[1], WriteWay{}, "first words");
      signals::rememberScreen(screen[1], WriteWay{}, long100);
      ::raise(signalNumber);
      ::_exit(0);  // after Ctrl-Z, once continued
    });
    ::close(screen[1]);
    EXPECT_EQ(endOf(status),
              signalNumber == SIGTERM ? "signal " + std::to_string(SIGTERM) : "exit 0");
    EXPECT_EQ(readAll(screen[0]), std::string(64, 'x')) << signalNumber;
    ::close(screen[0]);
  }
}

// Each stop and continue is counted, with the time spent stopped, and
// Ctrl-Z works again after the first.
TEST(SignalSlots, EachStopIsCountedWithItsTimeAndCtrlZWorksAgain) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    freshSignals();
    ::close(report[0]);
    signals::installSignalHandlers();
    SignalJobControl jobs;
    std::string seen;
    for (int round = 0; round < 2; ++round) {
      ::raise(SIGTSTP);
      seen += std::to_string(jobs.continuations()) + " " +
              (jobs.stoppedNs() >= (round + 1) * 50 * nsPerMs ? "long" : "short") + "; ";
    }
    ::_exit(::write(report[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0
                                                                                              : 1);
  }
  ::close(report[1]);
  for (int round = 0; round < 2; ++round) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << endOf(status);
    ::usleep(60000);
    ::kill(child, SIGCONT);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(endOf(status), "exit 0");
  EXPECT_EQ(readAll(report[0]), "1 long; 2 long; ");
  ::close(report[0]);
}

}  // namespace
}  // namespace tallyboard::testing
