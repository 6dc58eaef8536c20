// The real binary on a real terminal: tmux at 80x25, keys sent to it as a
// user would type them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/testing/binary_run.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/held_log.h"

namespace tallyboard::testing {
namespace {

std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

class Tmux {
 public:
  explicit Tmux(const std::string& script)
      : socket_("tallyboard-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(++sessions_)) {
    writeFile("script.sh", script);
    tmux("-f /dev/null new-session -d -x 80 -y 25 'bash ./script.sh'");
  }
  ~Tmux() { tmux("kill-server"); }

  std::string screen() { return tmux("capture-pane -p -t 0"); }
  std::string paneTerminal() {
    std::string path = tmux("display-message -p -t 0 '#{pane_tty}'");
    return path.substr(0, path.find('\n'));
  }
  void sendKeys(const std::string& keys) { tmux("send-keys -t 0 " + keys); }
  // From now on every byte written to the pane, as written, goes to `path`.
  void logOutput(const std::filesystem::path& path) {
    tmux("pipe-pane -o -t 0 'cat >> " + std::filesystem::absolute(path).string() + "'");
  }
  bool waitFor(const std::function<bool(const std::string&)>& seen) {
    for (int tries = 0; tries < 200; ++tries) {
      if (seen(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool waitForText(const std::string& text) {
    return waitFor([&](const std::string& shown) { return shown.find(text) != std::string::npos; });
  }

 private:
  std::string tmux(const std::string& arguments) {
    return commandOutput("TERM=xterm tmux -L " + socket_ + " " + arguments + " 2>&1");
  }
  static inline int sessions_ = 0;
  std::string socket_;
};

// The binary on 12-21-1994. With the clock frozen, monotonic time too, the
// pause cannot end by itself: only a key ends it.
std::string tallyboardToday(bool frozenClock) {
  return std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + fakeTimeLibrary() +
         (frozenClock ? " FAKETIME='1994-12-21 10:00:00'"
                      : " FAKETIME='@1994-12-21 10:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1") +
         " " TALLYBOARD_BINARY " today\n";
}

std::string script() {
  return "trap 'echo INTERRUPTED' INT\n"
         "before=$(stty -g)\n" +
         tallyboardToday(true) +
         "echo \"STATUS=$?\"\n"
         "[ \"$before\" = \"$(stty -g)\" ] && echo MODE-RESTORED\n"
         "read -rs -t 1 -n 4 keys; echo \"PENDING=[$keys]\"\n"
         "sleep 60\n";
}

TEST(Terminal, KeyEndsThePauseAndStaysPendingWhileEarlierKeysNeitherEchoNorCount) {
  ScratchDirectory scratch;
  HeldLog log;
  Tmux terminal(script());
  ASSERT_TRUE(log.waitForReader());
  terminal.sendKeys("a b c");  // typed while the log is being read
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  log.release("++ logon\r\nD- download\r\n");
  ASSERT_TRUE(terminal.waitForText("WRITING ASCII BULLETIN")) << terminal.screen();

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string pausing = terminal.screen();
  EXPECT_EQ(pausing.find("DONE!"), std::string::npos) << "keys typed before the pause ended it\n"
                                                      << pausing;
  EXPECT_EQ(pausing.find("abc"), std::string::npos) << "typing was echoed\n" << pausing;

  terminal.sendKeys("z");
  ASSERT_TRUE(terminal.waitForText("PENDING=")) << terminal.screen();
  std::string after = terminal.screen();
  EXPECT_NE(after.find("DONE!"), std::string::npos) << after;
  EXPECT_NE(after.find("STATUS=0"), std::string::npos) << after;
  EXPECT_NE(after.find("MODE-RESTORED"), std::string::npos) << after;
  EXPECT_NE(after.find("PENDING=[abcz]"), std::string::npos) << "keys were read or flushed\n"
                                                             << after;
}

TEST(Terminal, CtrlCDuringTheScanRestoresTheTerminal) {
  ScratchDirectory scratch;
  writeFile("TODAY.ANS", "old");
  HeldLog log;
  Tmux terminal(script());
  ASSERT_TRUE(log.waitForReader());
  ASSERT_TRUE(terminal.waitForText(std::string(76, '-'))) << terminal.screen();
  terminal.sendKeys("C-c");
  ASSERT_TRUE(terminal.waitForText("PENDING=")) << terminal.screen();
  std::string after = terminal.screen();
  EXPECT_NE(after.find("STATUS=130"), std::string::npos) << after;
  EXPECT_NE(after.find("MODE-RESTORED"), std::string::npos) << after;
  EXPECT_EQ(readFile("TODAY.ANS"), "old");
}

}  // namespace
}  // namespace tallyboard::testing

namespace tallyboard::testing {
namespace {

// stderr is the same terminal here, so the message is painted and not said again.
TEST(Terminal, TrapLeavesTheTerminalAsItWasWithItsMessageOnce) {
  ScratchDirectory scratch;
  Tmux terminal(script());
  ASSERT_TRUE(terminal.waitForText("PENDING=")) << terminal.screen();
  std::string after = terminal.screen();
  std::size_t first = after.find("No Log file Found.");
  EXPECT_NE(first, std::string::npos) << after;
  EXPECT_EQ(after.find("No Log file Found.", first + 1), std::string::npos) << after;
  EXPECT_EQ(after.find("tallyboard:"), std::string::npos) << after;
  EXPECT_NE(after.find("STATUS=1"), std::string::npos) << after;
  EXPECT_NE(after.find("MODE-RESTORED"), std::string::npos) << after;
}

}  // namespace
}  // namespace tallyboard::testing

namespace tallyboard::testing {
namespace {

// An interactive shell with job control and no line editor of its own, so
// that what it echoes is what the terminal's mode echoes.
const char interactiveShell[] = "exec env PS1='PROMPT> ' dash -i\n";

// The run's picture over the whole pane, the shell's prompt gone, with `text` on it.
std::function<bool(const std::string&)> showsTheRunsPictureWith(const std::string& text) {
  return [text](const std::string& shown) {
    return shown.rfind(std::string(76, '-'), 0) == 0 &&
           shown.find("PROMPT>") == std::string::npos && shown.find(text) != std::string::npos;
  };
}

std::string terminalModes(const std::string& terminal) {
  return commandOutput("stty -a -F " + terminal + " 2>&1");
}

// Starts the run from the shell and stops it with Ctrl-Z in its pause.
void stopInThePause(Tmux& terminal) {
  ASSERT_TRUE(terminal.waitForText("PROMPT>")) << terminal.screen();
  terminal.sendKeys("'sh run.sh' Enter");
  ASSERT_TRUE(terminal.waitForText("WRITING ASCII BULLETIN")) << terminal.screen();
  terminal.sendKeys("C-z");
  ASSERT_TRUE(terminal.waitForText("Stopped")) << terminal.screen();
}

TEST(Terminal, CtrlZGivesTheShellItsTerminalAndFgTakesTheRunUpAgain) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  writeFile("run.sh", "exec env " + tallyboardToday(true));  // only a key ends the pause
  Tmux terminal(interactiveShell);
  ASSERT_NO_FATAL_FAILURE(stopInThePause(terminal));
  terminal.sendKeys("'echo VISIBLE'");
  EXPECT_TRUE(terminal.waitForText("PROMPT> echo VISIBLE"))
      << "typing at the prompt is not echoed\n"
      << terminal.screen();
  terminal.sendKeys("C-u 'fg' Enter");
  ASSERT_TRUE(terminal.waitFor(showsTheRunsPictureWith("WRITING ASCII BULLETIN")))
      << "the run's picture is not back\n"
      << terminal.screen();
  std::string modes = terminalModes(terminal.paneTerminal());
  EXPECT_NE(modes.find(" -echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" -icanon "), std::string::npos) << modes;
  EXPECT_EQ(terminal.screen().find("DONE!"), std::string::npos);

  terminal.sendKeys("x");
  EXPECT_TRUE(terminal.waitForText("DONE!")) << "a key did not end the pause\n"
                                             << terminal.screen();
}

// Stopped at the start of the pause for several times as long as the pause
// lasts: once it goes on, the rest of the pause is still to come, and no
// more than that.
TEST(Terminal, APauseStoppedByCtrlZGoesOnWhereItWas) {
  constexpr auto stopped = std::chrono::seconds(4);
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  writeFile("run.sh", "exec env " + tallyboardToday(false));
  Tmux terminal(interactiveShell);
  ASSERT_NO_FATAL_FAILURE(stopInThePause(terminal));
  std::this_thread::sleep_for(stopped);
  const auto goneOn = std::chrono::steady_clock::now();
  terminal.sendKeys("'fg' Enter");
  ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
    return shown.find("Stopped") == std::string::npos;
  })) << terminal.screen();
  // Most of the pause is still to come; ending at once would show by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(terminal.screen().find("DONE!"), std::string::npos) << "the pause ended at once";
  ASSERT_TRUE(terminal.waitForText("DONE!")) << terminal.screen();
  // Under a second of pause was left; the rest is room for a busy machine,
  // short of the stop, which must not be waited for again.
  EXPECT_LT(std::chrono::steady_clock::now() - goneOn, stopped - std::chrono::milliseconds(500))
      << "the stop's time was added to the pause";
}

// Stopped while the log holds the scan: fg paints the run's picture again
// over what the shell wrote meanwhile, and bg lets it end by itself.
void stopInTheScan(Tmux& terminal, HeldLog& log) {
  ASSERT_TRUE(terminal.waitForText("PROMPT>")) << terminal.screen();
  terminal.sendKeys("'sh run.sh' Enter");
  ASSERT_TRUE(log.waitForReader());
  ASSERT_TRUE(terminal.waitForText(std::string(76, '-'))) << terminal.screen();
  terminal.sendKeys("C-z");
  ASSERT_TRUE(terminal.waitForText("Stopped")) << terminal.screen();
}

// A run started from an interactive shell, its log held, stopped by Ctrl-Z.
class StoppedInTheScan : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("run.sh", "exec env " + tallyboardToday(false));
    ASSERT_NO_FATAL_FAILURE(stopInTheScan(terminal, log));
  }
  ScratchDirectory scratch;
  HeldLog log;
  Tmux terminal{interactiveShell};
};

TEST_F(StoppedInTheScan, FgPaintsTheRunsPictureAgain) {
  terminal.sendKeys("'clear' Enter");
  ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
    return shown.find(std::string(76, '-')) == std::string::npos;
  })) << terminal.screen();
  terminal.sendKeys("'fg' Enter");
  EXPECT_TRUE(terminal.waitFor(showsTheRunsPictureWith("")))
      << "the run's picture is not back while the log is held\n"
      << terminal.screen();
  log.release("++ logon\r\n");
  EXPECT_TRUE(terminal.waitForText("DONE!")) << terminal.screen();
}

TEST_F(StoppedInTheScan, BgLetsTheRunEndByItselfWithBothBulletins) {
  terminal.sendKeys("'bg' Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  log.release("++ logon\r\n++ logon\r\n");
  ASSERT_TRUE(terminal.waitFor([](const std::string&) {
    return std::filesystem::exists("TODAY.ASC");
  })) << "the job did not write its bulletins by itself\n"
      << terminal.screen();
  terminal.sendKeys("'wait %1; echo STATUS=$?' Enter");
  EXPECT_TRUE(terminal.waitForText("STATUS=0")) << terminal.screen();
  EXPECT_EQ(terminal.screen().find("tty output"), std::string::npos) << terminal.screen();
  EXPECT_NE(readFile("TODAY.ASC").find("Callers \xB3\xB1\xB1\r\n"), std::string::npos);
  EXPECT_NE(readFile("TODAY.ANS").size(), 0u);
}

// What /proc says of a process: its state letter, its process group and
// the foreground process group of its terminal.
struct ProcessState {
  char state = '?';
  int group = 0;
  int terminalForeground = 0;
};

ProcessState processState(int pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  ProcessState found;
  std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return found;
  int parent = 0, session = 0, terminal = 0;
  std::istringstream fields(stat.substr(end + 1));
  fields >> found.state >> parent >> found.group >> session >> terminal >> found.terminalForeground;
  return fields ? found : ProcessState{};
}

bool isStopped(const ProcessState& process) { return process.state == 'T'; }

bool holdsTheTerminal(const ProcessState& process) {
  return (process.state == 'S' || process.state == 'R') &&
         process.group == process.terminalForeground;
}

// Waits for a condition, polling briefly, until the deadline; false when it passed.
bool waitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& seen) {
  while (!seen()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct ScriptShape {
  const char* name;
  const char* runLine;  // how run.sh starts the binary
};

void PrintTo(const ScriptShape& shape, std::ostream* out) { *out << shape.name; }

// Ctrl-Z in the scan, then fg, round after round. Where a script runs the
// program, the shell sees the job stop as soon as the script stops, while
// the program may still be in its handler: the shell may hold the terminal
// already when the program puts the mode back, and may send it on before
// it has stopped.
class CtrlZRounds : public ::testing::TestWithParam<ScriptShape> {};

TEST_P(CtrlZRounds, EveryStopGivesTheShellItsModeAndEveryFgGoesOn) {
  constexpr int rounds = 50;
  ScratchDirectory scratch;
  HeldLog log;
  writeFile("run.sh",
            std::string("echo $$ > script.pid\n") + GetParam().runLine + tallyboardToday(false));
  Tmux terminal(interactiveShell);
  ASSERT_TRUE(terminal.waitForText("PROMPT>")) << terminal.screen();
  const std::string tty = terminal.paneTerminal();
  const std::string shellMode = commandOutput("stty -g -F " + tty);
  terminal.sendKeys("'sh run.sh' Enter");
  ASSERT_TRUE(log.waitForReader());
  const int script = std::stoi(readFile("script.pid"));
  const std::string children =
      readFile("/proc/" + std::to_string(script) + "/task/" + std::to_string(script) + "/children");
  const int program = children.empty() ? script : std::stoi(children);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string runMode;
  for (int round = 1; round <= rounds; ++round) {
    ASSERT_TRUE(waitUntil(deadline,
                          [&] {
                            if (!holdsTheTerminal(processState(program))) return false;
                            runMode = commandOutput("stty -g -F " + tty);
                            return runMode != shellMode;
                          }))
        << "round " << round << ": the run did not go on with its own mode (state "
        << processState(program).state << ")\n"
        << terminal.screen();
    terminal.sendKeys("C-z");
    if (round % 2 == 0) {
      // fg as soon as the shell can see the job stopped, whether or not
      // the program has stopped yet.
      ASSERT_TRUE(waitUntil(deadline, [&] { return isStopped(processState(script)); }))
          << "round " << round << ": Ctrl-Z did not stop the job";
      terminal.sendKeys("'fg' Enter");
      continue;
    }
    ASSERT_TRUE(waitUntil(deadline, [&] { return isStopped(processState(program)); }))
        << "round " << round << ": Ctrl-Z did not stop the run";
    ASSERT_EQ(commandOutput("stty -g -F " + tty), shellMode)
        << "round " << round << ": the run's mode is still in force while it is stopped";
    terminal.sendKeys("'fg' Enter");
  }
  log.release("++ logon\r\n");
  EXPECT_TRUE(terminal.waitForText("DONE!")) << terminal.screen();
  EXPECT_TRUE(waitUntil(deadline, [&] {
    return !std::filesystem::exists("/proc/" + std::to_string(program));
  })) << "the run did not end by itself";
  EXPECT_EQ(commandOutput("stty -g -F " + tty), shellMode);
  EXPECT_NE(readFile("TODAY.ASC").find("Callers \xB3\xB1\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminal, CtrlZRounds,
                         ::testing::Values(ScriptShape{"TheRunAlone", "exec env "},
                                           ScriptShape{"InAScript", "env "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The number after `words` on the screen; -1 when the words are not there.
int numberAfter(const std::string& shown, const std::string& words) {
  std::size_t at = shown.find(words);
  return at == std::string::npos
             ? -1
             : static_cast<int>(std::strtol(shown.c_str() + at + words.size(), nullptr, 10));
}

// Waiting for another run's lock, the run takes signals in its stride: a
// SIGCONT or SIGWINCH that stops nothing, and stops by Ctrl-Z, the second
// as the first, whose time is no time waited: a long stop would otherwise
// end the wait at its limit.
TEST(Terminal, SignalsWhileTheLockIsWaitedForLeaveTheWaitsClockAsItWas) {
  constexpr int stops = 2;
  constexpr int secondsEachStop = 2;
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  writeFile("run.sh", "echo $$ > script.pid\nexec env " + tallyboardToday(false));
  int otherRun = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(otherRun, LOCK_EX), 0);
  Tmux terminal(interactiveShell);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ASSERT_TRUE(terminal.waitForText("PROMPT>")) << terminal.screen();
  terminal.sendKeys("'sh run.sh' Enter");
  ASSERT_TRUE(terminal.waitForText("WAITING 1 S")) << terminal.screen();
  const int program = std::stoi(readFile("script.pid"));
  ::kill(program, SIGCONT);
  ::kill(program, SIGWINCH);
  const int waitedBefore = numberAfter(terminal.screen(), "WAITING ");
  for (int stop = 1; stop <= stops; ++stop) {
    terminal.sendKeys("C-z");
    ASSERT_TRUE(waitUntil(deadline, [&] { return isStopped(processState(program)); }))
        << "stop " << stop << "\n"
        << terminal.screen();
    std::this_thread::sleep_for(std::chrono::seconds(secondsEachStop));
    terminal.sendKeys("'fg' Enter");
    ASSERT_TRUE(waitUntil(deadline, [&] { return holdsTheTerminal(processState(program)); }))
        << "stop " << stop << "\n"
        << terminal.screen();
  }
  ::close(otherRun);
  ASSERT_TRUE(waitUntil(deadline, [&] {
    return !std::filesystem::exists("/proc/" + std::to_string(program));
  })) << terminal.screen();
  terminal.sendKeys("'echo STATUS=$?' Enter");
  ASSERT_TRUE(terminal.waitForText("\nSTATUS=")) << terminal.screen();
  const std::string after = terminal.screen();
  EXPECT_NE(after.find("\nSTATUS=0"), std::string::npos) << after;
  // Let go as soon as the run went on: under a second more than it had
  // waited before, with room for a busy machine.
  const int waited = numberAfter(after, "tallyboard: waited ");
  EXPECT_GE(waited, waitedBefore) << "more than the stops was taken off the wait\n" << after;
  EXPECT_LT(waited, waitedBefore + stops * secondsEachStop) << "the stops counted as time waited\n"
                                                            << after;
  EXPECT_NE(readFile("TODAY.ASC").find("Callers \xB3\xB1\r\n"), std::string::npos);
}

// With stty tostop a write to the terminal from the background stops the
// writer. The run, stopped in the scan and sent on with bg, must write
// nothing there, neither frames nor a signal handler's last words.
class SentOnWithTostop : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("run.sh", "echo $$ > script.pid\nexec env " + tallyboardToday(false));
    ASSERT_TRUE(terminal.waitForText("PROMPT>")) << terminal.screen();
    terminal.sendKeys("'stty tostop' Enter");
    ASSERT_NO_FATAL_FAILURE(stopInTheScan(terminal, log));
    program = std::stoi(readFile("script.pid"));
    ASSERT_TRUE(waitUntil(deadline, [&] { return isStopped(processState(program)); }));
    shellMode = commandOutput("stty -g -F " + terminal.paneTerminal());
    terminal.logOutput("pane.log");
    terminal.sendKeys("'bg' Enter");
    ASSERT_TRUE(waitUntil(deadline, [&] {
      ProcessState state = processState(program);
      return !isStopped(state) && state.group != state.terminalForeground;
    })) << terminal.screen();
  }
  // Lines the scan reads in the background, each a banner it would paint.
  void feedBanners() {
    long long before = bytesReadBy(program);
    const std::string lines = "++ logon\r\n++ logon\r\n++ logon\r\n";
    log.feed(lines);
    ASSERT_TRUE(waitUntil(deadline, [&] {
      return bytesReadBy(program) >= before + static_cast<long long>(lines.size());
    }));
    // Long enough for the frames that would paint them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::string paneOutput() {
    return std::filesystem::exists("pane.log") ? readFile("pane.log") : "";
  }
  // Neither a frame nor the run's mode while the shell holds the terminal.
  void expectNothingPainted(const std::string& when) {
    EXPECT_EQ(commandOutput("stty -g -F " + terminal.paneTerminal()), shellMode)
        << "the run took up its mode in the background";
    EXPECT_EQ(paneOutput().find('\x1b'), std::string::npos)
        << "the run painted " << when << " in the background\n"
        << paneOutput();
  }

  ScratchDirectory scratch;
  HeldLog log;
  Tmux terminal{interactiveShell};
  const std::chrono::steady_clock::time_point deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int program = 0;
  std::string shellMode;
};

TEST_F(SentOnWithTostop, TheRunEndsByItselfWithBothBulletinsAndPaintsNothing) {
  ASSERT_NO_FATAL_FAILURE(feedBanners());
  log.release("++ logon\r\n");
  ASSERT_TRUE(waitUntil(deadline,
                        [&] {
                          return !std::filesystem::exists("/proc/" + std::to_string(program)) ||
                                 processState(program).state == 'Z';
                        }))
      << "the job did not end by itself: state " << processState(program).state << "\n"
      << terminal.screen();
  terminal.sendKeys("'wait %1; echo STATUS=$?' Enter");
  EXPECT_TRUE(terminal.waitForText("STATUS=0")) << terminal.screen();
  EXPECT_EQ(terminal.screen().find("tty output"), std::string::npos) << terminal.screen();
  EXPECT_NE(readFile("TODAY.ASC").find("Callers \xB3\xB1\xB1\xB1\xB1\r\n"), std::string::npos);
  EXPECT_NE(readFile("TODAY.ANS").size(), 0u);
  expectNothingPainted("its frames, its last frame or DONE!");
}

// The shell's terminal is the shell's while the run goes on without it: a
// mode set there meanwhile (stty, an editor) outlasts the run's end.
TEST_F(SentOnWithTostop, ItsEndLeavesTheModeSetMeanwhile) {
  const std::string tty = terminal.paneTerminal();
  terminal.sendKeys("'stty -echo' Enter");
  std::string setMeanwhile;
  ASSERT_TRUE(waitUntil(deadline, [&] {
    setMeanwhile = commandOutput("stty -g -F " + tty);
    return setMeanwhile != shellMode;
  })) << terminal.screen();
  log.release("++ logon\r\n");
  ASSERT_TRUE(waitUntil(deadline,
                        [&] {
                          return !std::filesystem::exists("/proc/" + std::to_string(program)) ||
                                 processState(program).state == 'Z';
                        }))
      << "the job did not end by itself\n"
      << terminal.screen();
  EXPECT_EQ(commandOutput("stty -g -F " + tty), setMeanwhile)
      << "the run's end put back the mode it had found";
}

TEST_F(SentOnWithTostop, FgPaintsTheWholeScreenWithWhatWasReadMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(feedBanners());
  expectNothingPainted("banners");
  terminal.sendKeys("'fg' Enter");
  EXPECT_TRUE(terminal.waitFor(showsTheRunsPictureWith("Brambleco")))
      << "the run's picture with its banners is not back\n"
      << terminal.screen();
  log.release("");
  EXPECT_TRUE(terminal.waitForText("DONE!")) << terminal.screen();
}

TEST_F(SentOnWithTostop, ASignalEndsItWithoutLastWords) {
  ::kill(program, SIGTERM);
  terminal.sendKeys("'wait %1; echo STATUS=$?' Enter");
  EXPECT_TRUE(terminal.waitForText("STATUS=143")) << terminal.screen();
  expectNothingPainted("its last words");
}

// Typed at the shell before the run began: the run neither throws the keys
// away nor takes them; the next reader of the terminal gets them.
TEST(Terminal, KeysTypedBeforeTheRunStayForTheNextReader) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  Tmux terminal("stty -echo; sleep 1\n" + tallyboardToday(false) +
                "read -rs -t 1 -n 2 keys; echo \"PENDING=[$keys]\"\nsleep 60\n");
  terminal.sendKeys("q r");
  ASSERT_TRUE(terminal.waitForText("PENDING=")) << terminal.screen();
  EXPECT_NE(terminal.screen().find("PENDING=[qr]"), std::string::npos) << terminal.screen();
}

}  // namespace
}  // namespace tallyboard::testing
