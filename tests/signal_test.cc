// SIGINT, SIGTERM and SIGHUP: the run ends by that signal, with the earlier
// bulletins intact, no temporary file and the terminal as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/terminal_keyboard.h"
#include "driver/program_driver.h"
#include "platform/byte_sink.h"
#include "platform/exit_cleanup.h"
#include "tests/testing/binary_run.h"
#include "tests/testing/fake_services.h"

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

class Signals : public ::testing::TestWithParam<int> {};

TEST_P(Signals, DuringTheScanOfAGrowingLog) {
  ScratchDirectory scratch;
  writeOldBulletins();
  ::mkfifo("122194.LOG", 0644);
  BinaryRun run({"today"});
  pid_t pid = run.start(scratch.path());
  int log = ::open("122194.LOG", O_WRONLY);  // waits for the scan to open it
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "++ (0012) user42 Logon 3 - Node 1\r\n";
  ASSERT_EQ(::write(log, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(pid, GetParam());
  BinaryResult result = run.finish();
  ::close(log);
  EXPECT_EQ(result.signal, GetParam()) << "the shell sees 128 + " << GetParam();
  expectNothingLost();
}

// The program's own services in a child that has a terminal of its own; the
// signal arrives as the colour bulletin's chart is being written.
TEST_P(Signals, DuringTheBulletinWrite) {
  ScratchDirectory scratch;
  writeOldBulletins();
  writeFile("122194.LOG", "++ logon\r\n");
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  termios before{};
  ::tcgetattr(terminal, &before);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    exitCleanup::installSignalHandlers();
    PosixFileSystem real;
    FaultyFileSystem files(real);
    int writes = 0;
    files.beforeCall = [&](int) {
      if (files.callNames().back() == "write" && ++writes == 3) ::raise(GetParam());
    };
    FakeClock clock({1994, 12, 21});
    SteadyTicker ticker;
    FdSink screen(master);
    FramePainter painter(screen, ticker);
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
  EXPECT_EQ(WTERMSIG(status), GetParam());
  expectNothingLost();
  termios after{};
  ::tcgetattr(terminal, &after);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), before.c_lflag & (ECHO | ICANON));
  ::close(master);
  ::close(terminal);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Signals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace tallyboard::testing
