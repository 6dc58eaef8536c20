// Every signal whose default action ends the process, during the scan,
// during the bulletin write and during the pause: the run ends by that
// signal, with the terminal's mode back, no temporary file, and the
// earlier bulletins intact until the new ones are whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "console/terminal_keyboard.h"
#include "driver/program_driver.h"
#include "platform/byte_sink.h"
#include "platform/signals.h"
#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/held_log.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard::testing {
namespace {

const std::string oldColour = "colour bulletin of yesterday";
const std::string oldPlain = "plain bulletin of yesterday";

void writeOldBulletins() {
  writeFile("TODAY.ANS", oldColour);
  writeFile("TODAY.ASC", oldPlain);
}

void expectNothingLost() {
  EXPECT_EQ(readFile("TODAY.ANS"), oldColour);
  EXPECT_EQ(readFile("TODAY.ASC"), oldPlain);
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// A fresh terminal's modes: what the run found and must leave.
unsigned freshTerminalModes() {
  int master = -1, terminal = -1;
  ::openpty(&master, &terminal, nullptr, nullptr, nullptr);
  termios mode{};
  ::tcgetattr(terminal, &mode);
  ::close(master);
  ::close(terminal);
  return static_cast<unsigned>(mode.c_lflag);
}

// On a terminal: its mode back, its colours reset and the cursor below the
// picture, on row 24, where a whole run leaves it for the shell's prompt.
void expectEndedBy(const BinaryResult& result, int signalNumber) {
  EXPECT_EQ(result.signal, signalNumber) << "exited with " << result.exitStatus;
  EXPECT_EQ(result.terminalLocalModes & (ECHO | ICANON), freshTerminalModes() & (ECHO | ICANON))
      << "echo and line mode back";
  VtermScreen screen;
  screen.feed(result.output);
  EXPECT_TRUE(screen.penIsDefault());
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// What a signal leaves on a terminal: the colours reset, the cursor below the picture.
const std::string lastWords = "\x1b[0m\x1b[24;1H";

// The run on a terminal of its own, its log held until the test feeds it.
struct HeldRunOnTerminal {
  explicit HeldRunOnTerminal(const ScratchDirectory& scratch) {
    run.onTerminal = true;
    pid = run.start(scratch.path());
  }
  HeldLog log;
  BinaryRun run{{"today"}};
  pid_t pid = -1;
};

class Signals : public ::testing::TestWithParam<int> {};

TEST_P(Signals, DuringTheScan) {
  ScratchDirectory scratch;
  writeOldBulletins();
  HeldRunOnTerminal held(scratch);
  ASSERT_TRUE(held.log.waitForReader());
  ASSERT_TRUE(held.run.waitForOutput("------"));
  ::kill(held.pid, GetParam());
  expectEndedBy(held.run.finish(), GetParam());
  expectNothingLost();
}

TEST_P(Signals, DuringThePause) {
  ScratchDirectory scratch;
  writeOldBulletins();
  writeFile("122194.LOG", "++ logon\r\n");
  BinaryRun run({"today"});
  run.onTerminal = true;
  run.frozenClock = true;  // only a key would end the pause
  pid_t pid = run.start(scratch.path());
  ASSERT_TRUE(run.waitForOutput("WRITING ASCII BULLETIN"));
  ::kill(pid, GetParam());
  expectEndedBy(run.finish(), GetParam());
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 1}})) << "the new ones, whole";
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// The program's own services in a child that has a terminal of its own; the
// signal arrives before the file-system call `raiseBefore` picks. Returns
// once the child has ended by that signal with the terminal's mode back.
void signalDuringTheWrite(int signalNumber,
                          const std::function<bool(FaultyFileSystem&)>& raiseBefore) {
  writeOldBulletins();
  writeFile("122194.LOG", "++ logon\r\n");
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    signals::installSignalHandlers();
    PosixFileSystem real;
    FaultyFileSystem files(real);
    files.beforeCall = [&](int) {
      if (raiseBefore(files)) ::raise(signalNumber);
    };
    FakeClock clock({1994, 12, 21});
    SignalJobControl jobs;
    SteadyTicker ticker(jobs);
    FdSink screen(master);
    FramePainter painter(screen, ticker, jobs);
    TextConsole console(&painter);
    TerminalKeyboard keyboard(terminal);
    NullSink errorOutput;
    Services services{files, clock, ticker, keyboard, console, painter, errorOutput};
    RunRequest request;
    request.baseWords = {"today"};
    ::_exit(runProgram(request, services) + 100);  // not reached: the signal ends it first
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  termios after{};
  ::tcgetattr(terminal, &after);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), freshTerminalModes() & (ECHO | ICANON));
  ::close(master);
  ::close(terminal);
}

// As the colour bulletin's chart is being written.
TEST_P(Signals, DuringTheBulletinWrite) {
  ScratchDirectory scratch;
  int writes = 0;
  signalDuringTheWrite(GetParam(), [&](FaultyFileSystem& files) {
    return files.callNames().back() == "write" && ++writes == 3;
  });
  expectNothingLost();
}

// Between the two renames: the new colour bulletin stands beside the old
// plain one, each whole.
TEST_P(Signals, BetweenTheRenames) {
  ScratchDirectory scratch;
  int renames = 0;
  signalDuringTheWrite(GetParam(), [&](FaultyFileSystem& files) {
    return files.callNames().back() == "renameAt" && ++renames == 2;
  });
  EXPECT_EQ(chartBars(readFile("TODAY.ANS")), barsOf({{"Callers", 1}}));
  EXPECT_EQ(readFile("TODAY.ASC"), oldPlain);
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// A terminal that nobody reads, full in the middle of a frame: the
// signal's reset still follows the bytes of the frame cut short.
TEST(Signals, ResetTheColoursAfterAFrameCutShort) {
  ScratchDirectory scratch;
  HeldRunOnTerminal held(scratch);
  ASSERT_TRUE(held.log.waitForReader());
  std::string lines;
  for (int n = 0; n < 500; ++n) lines += "++ logon\r\n";  // banners over most cells they reach
  for (int n = 0; n < 60; ++n) {
    held.log.offer(lines);
    ::usleep(30000);
  }
  ::kill(held.pid, SIGTERM);
  BinaryResult result = held.run.finish();
  EXPECT_EQ(result.signal, SIGTERM);
  ASSERT_GT(result.output.size(), lastWords.size());
  VtermScreen cut;
  cut.feed(std::string_view(result.output).substr(0, result.output.size() - lastWords.size()));
  ASSERT_FALSE(cut.penIsDefault()) << "no frame was cut short with its colours set";
  VtermScreen screen;
  screen.feed(result.output);
  EXPECT_TRUE(screen.penIsDefault()) << "the colours of the frame cut short are still set";
}

// A process group with no parent in its session (the run's own session
// here, as under a login whose shell has gone) is never stopped: Ctrl-Z
// puts the mode back and leaves the last words as for a stop, and then the
// run takes its mode up again, paints the whole screen and goes on.
TEST(Signals, CtrlZInAnOrphanedGroupGoesOnInTheRunsMode) {
  ScratchDirectory scratch;
  HeldRunOnTerminal held(scratch);
  ASSERT_TRUE(held.log.waitForReader());
  ASSERT_TRUE(held.run.waitForOutput("------"));
  ASSERT_EQ(held.run.terminalLocalModesNow() & (ECHO | ICANON), 0u);
  ::kill(held.pid, SIGTSTP);
  ASSERT_TRUE(held.run.waitForOutput(lastWords)) << "no last words before the stop";
  EXPECT_TRUE(held.run.waitForOutput(lastWords + "\x1b[0m\x1b[H\x1b[2J"))
      << "the whole screen was not painted again";
  bool runsMode = false;
  for (int tries = 0; tries < 100 && !runsMode; ++tries) {
    runsMode = (held.run.terminalLocalModesNow() & (ECHO | ICANON)) == 0;
    if (!runsMode) ::usleep(20000);
  }
  EXPECT_TRUE(runsMode) << "the run goes on with echo and line mode";
  held.log.release("++ logon\r\n");
  BinaryResult result = held.run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.terminalLocalModes & (ECHO | ICANON), freshTerminalModes() & (ECHO | ICANON));
}

// A parent that held SIGINT off and left one waiting (a supervisor in the
// middle of its own work): every block of the run's puts back the mask it
// was given, so the interrupt waits to the end and the run is whole.
TEST(SignalsGivenAtStart, AnInterruptHeldOffAndWaitingStaysHeldThroughTheWholeRun) {
  for (bool onTerminal : {false, true}) {
    SCOPED_TRACE(onTerminal ? "on a terminal" : "into a pipe");
    ScratchDirectory scratch;
    writeOldBulletins();
    writeFile("122194.LOG", "++ logon\r\n");
    BinaryRun run({"today"});
    run.onTerminal = onTerminal;
    run.pendingSignals = {SIGINT};
    BinaryResult result = run.run(scratch.path());
    EXPECT_EQ(result.signal, 0) << "the interrupt got through";
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find("DONE!"), std::string::npos);
    EXPECT_EQ(chartBars(readFile("TODAY.ANS")), barsOf({{"Callers", 1}}));
    EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 1}}));
  }
}

// A job started with the stop ignored, in a group that a stop would stop:
// Ctrl-Z's signal changes nothing, and the run ends by itself.
TEST(SignalsGivenAtStart, AStopIgnoredByTheParentStaysIgnored) {
  ScratchDirectory scratch;
  HeldLog log;
  BinaryRun run({"today"});
  run.ignoredSignals = {SIGTSTP};
  run.ownProcessGroup = true;
  pid_t pid = run.start(scratch.path());
  ASSERT_TRUE(log.waitForReader());
  ASSERT_TRUE(run.waitForOutput("------"));
  ::kill(pid, SIGTSTP);
  log.release("++ logon\r\n");
  const bool ended = run.endsWithin(10);
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_TRUE(ended) << "the run stopped";
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 1}}));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Signals,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGSEGV,
                                           SIGBUS, SIGFPE, SIGILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace tallyboard::testing
