#include "platform/terminal_mode.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tallyboard::testing {
namespace {

std::string modeOf(int terminal) {
  termios mode{};
  if (::tcgetattr(terminal, &mode) < 0) return "no mode";
  std::string text = (mode.c_lflag & ECHO) ? "echo" : "-echo";
  return text + ((mode.c_lflag & ICANON) ? " icanon" : " -icanon");
}

// As another program (a shell, the user's stty) would change it.
void setEcho(int terminal, bool on) {
  termios mode{};
  ::tcgetattr(terminal, &mode);
  mode.c_lflag = on ? (mode.c_lflag | ECHO) : (mode.c_lflag & ~static_cast<tcflag_t>(ECHO));
  ::tcsetattr(terminal, TCSANOW, &mode);
}

// The terminal given to `group`, as a shell does on fg, bg and Ctrl-Z.
void handTo(int terminal, pid_t group) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &previous);
  ::tcsetpgrp(terminal, group);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

std::string stepsOfARun(int terminal) {
  std::string seen;
  auto step = [&](const std::string& name) { seen += name + ": " + modeOf(terminal) + "\n"; };
  int pipeEnds[2];
  if (::pipe(pipeEnds) < 0) return "no pipe";
  seen += std::string("a pipe: ") + (terminalMode::enterRunMode(pipeEnds[0]) ? "set" : "not set") +
          (terminalMode::inBackground(pipeEnds[0]) ? ", background" : "") + "\n";
  step("start");
  seen += terminalMode::enterRunMode(terminal) ? "" : "run mode not set\n";
  step("run mode");
  terminalMode::putOriginalModeBack();
  step("put back");
  setEcho(terminal, false);
  terminalMode::putOriginalModeBack();
  step("changed by another, put back again");
  setEcho(terminal, true);
  terminalMode::takeUpRunModeAgain();
  step("taken up");
  setEcho(terminal, true);
  terminalMode::takeUpRunModeAgain();
  step("changed by another, taken up again");

  handTo(terminal, ::getsid(0));  // the shell's, as after Ctrl-Z
  seen += std::string("handed away: ") + (terminalMode::inForeground(terminal) ? "fg" : "") +
          (terminalMode::inBackground(terminal) ? "bg" : "") + "\n";
  terminalMode::putOriginalModeBack();
  step("put back from the background");
  terminalMode::takeUpRunModeAgain();
  step("taken up in the background");
  seen += terminalMode::enterRunMode(terminal) ? "set anew in the background\n" : "";
  step("not set anew in the background");
  handTo(terminal, ::getpgrp());
  terminalMode::takeUpRunModeAgain();
  step("taken up in the foreground");

  terminalMode::leaveRunMode();
  step("left");
  terminalMode::takeUpRunModeAgain();
  step("taken up after it was left");
  setEcho(terminal, false);
  terminalMode::putOriginalModeBack();
  step("put back after it was left");
  return seen;
}

// What each step of a run leaves on its terminal. The mode's state lives
// in the process, so the run is a child, in a job of its own on a fresh
// terminal whose session leader stands for the shell.
std::string stepsOnATerminal() {
  int report[2];
  if (::pipe(report) < 0) return "no pipe";
  pid_t shell = ::fork();
  if (shell == 0) {
    ::close(report[0]);
    int master = -1, terminal = -1;
    if (::setsid() < 0 || ::openpty(&master, &terminal, nullptr, nullptr, nullptr) < 0 ||
        ::ioctl(terminal, TIOCSCTTY, 0) < 0)
      ::_exit(2);
    pid_t run = ::fork();
    if (run == 0) {
      ::setpgid(0, 0);
      handTo(terminal, ::getpgrp());
      std::string seen = stepsOfARun(terminal);
      ::_exit(::write(report[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size())
                  ? 0
                  : 1);
    }
    int status = 0;
    ::waitpid(run, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    std::string stopped = "stopped by signal " + std::to_string(WSTOPSIG(status)) + "\n";
    ::kill(run, SIGKILL);
    ::_exit(::write(report[1], stopped.data(), stopped.size()) > 0 ? 0 : 1);
  }
  ::close(report[1]);
  std::string seen;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  ::close(report[0]);
  int status = 0;
  ::waitpid(shell, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    seen += "ended with status " + std::to_string(status);
  return seen;
}

// The run's mode is set only from the foreground, and put back only while
// it is in force: a mode another program set since is theirs.
TEST(TerminalMode, IsSetAndPutBackOnlyWhileTheRunHoldsIt) {
  EXPECT_EQ(stepsOnATerminal(),
            "a pipe: not set\n"
            "start: echo icanon\n"
            "run mode: -echo -icanon\n"
            "put back: echo icanon\n"
            "changed by another, put back again: -echo icanon\n"
            "taken up: -echo -icanon\n"
            "changed by another, taken up again: echo -icanon\n"
            "handed away: bg\n"
            "put back from the background: echo icanon\n"
            "taken up in the background: echo icanon\n"
            "not set anew in the background: echo icanon\n"
            "taken up in the foreground: -echo -icanon\n"
            "left: echo icanon\n"
            "taken up after it was left: echo icanon\n"
            "put back after it was left: -echo icanon\n");
}

}  // namespace
}  // namespace tallyboard::testing
