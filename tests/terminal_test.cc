// The real binary on a real terminal: tmux at 80x25, keys sent to it as a
// user would type them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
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
  void sendKeys(const std::string& keys) { tmux("send-keys -t 0 " + keys); }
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

// With the clock frozen the pause cannot end by itself: only a key ends it.
std::string script(const std::string& frozenDate) {
  return "trap 'echo INTERRUPTED' INT\n"
         "before=$(stty -g)\n"
         "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
         fakeTimeLibrary() + " FAKETIME='" + frozenDate +
         "' " TALLYBOARD_BINARY
         " today\n"
         "echo \"STATUS=$?\"\n"
         "[ \"$before\" = \"$(stty -g)\" ] && echo MODE-RESTORED\n"
         "read -rs -t 1 -n 4 keys; echo \"PENDING=[$keys]\"\n"
         "sleep 60\n";
}

TEST(Terminal, KeyEndsThePauseAndStaysPendingWhileEarlierKeysNeitherEchoNorCount) {
  ScratchDirectory scratch;
  HeldLog log;
  Tmux terminal(script("1994-12-21 10:00:00"));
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
  Tmux terminal(script("1994-12-21 10:00:00"));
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
  Tmux terminal(script("1994-12-21 10:00:00"));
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
