/*
 * Runs the binary as a child process under chosen conditions and gathers what it wrote and how it
 * ended. start() builds the pipes or the pty, forks, and in the child sets up descriptors, limits,
 * signals and environment before the exec. The waiting and reading methods may then be called
 * while it runs; what they read gathers in received_, and a status reaped early is kept in
 * waitStatus_. finish() comes last: it takes both over, reads the rest, reaps the child if that is
 * still to do and closes the descriptors.
 */
#include "tests/testing/binary_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tallyboard::testing {

std::string fakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (std::filesystem::exists(path)) return path;
  }
  throw std::runtime_error("libfaketime is not installed (Debian package faketime)");
}

long long bytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string field; io >> field;) {
    long long value = 0;
    io >> value;
    if (field == "rchar:") return value;
  }
  return -1;
}

namespace {

bool waitReadable(int fd, int timeoutMs) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, timeoutMs) > 0;
}

// Reads what is there within `timeoutMs`; false once nothing more will come.
bool readSome(int fd, std::string& into, int timeoutMs) {
  // Nothing yet is not the end, so a timeout gives true and the caller tries again.
  if (!waitReadable(fd, timeoutMs)) return true;
  char buffer[65536];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<size_t>(n));
  return n > 0 || (n < 0 && errno == EINTR);
}

// Writes through a description of its own until it would block.
void fillPipe(int writeEnd) {
  // O_NONBLOCK belongs to the open file description, which the run inherits with writeEnd; opening
  // the pipe anew through /proc keeps the flag off the run's stderr.
  std::string self = "/proc/self/fd/" + std::to_string(writeEnd);
  int filler = ::open(self.c_str(), O_WRONLY | O_NONBLOCK);
  if (filler < 0) throw std::runtime_error("open of the pipe to fill it");
  const std::string block(512, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);
}

// The blocked mask, pending signals and SIG_IGN all outlast exec. The block has to come before the
// raise, or a signal such as SIGTERM would end the child here instead of waiting for the program.
void setSignalsAtExec(const std::vector<int>& pending, const std::vector<int>& ignored) {
  sigset_t held;
  sigemptyset(&held);
  for (int signalNumber : pending) sigaddset(&held, signalNumber);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
  for (int signalNumber : pending) ::raise(signalNumber);
  for (int signalNumber : ignored) ::signal(signalNumber, SIG_IGN);
}

}  // namespace

pid_t BinaryRun::start(const std::filesystem::path& directory) {
  if ((closedStdout || closedStdin) && fakeClock)
    throw std::logic_error("stdout or stdin closed needs fakeClock = false");
  int output[2];
  if (onTerminal) {
    if (::openpty(&output[0], &output[1], nullptr, nullptr, nullptr) < 0)
      throw std::runtime_error("openpty");
    terminalFd_ = output[1];
    if (fullTerminal) fillTerminal();
  } else if (::pipe(output) < 0) {
    throw std::runtime_error("pipe");
  } else if (outputPipeBytes > 0) {
    ::fcntl(output[1], F_SETPIPE_SZ, outputPipeBytes);
  }
  // Set on the description that the child's stdout will share, so it holds in the run too.
  if (floodsOnRoom > 0) ::fcntl(output[1], F_SETFL, O_NONBLOCK);
  std::string library = fakeTimeLibrary();
  int errorsEnd = -1;
  if (fullErrorPipe) {
    int errors[2];
    if (::pipe(errors) < 0) throw std::runtime_error("pipe");
    fillPipe(errors[1]);
    errorsFd_ = errors[0];
    errorsEnd = errors[1];
  } else {
    FILE* errors = std::tmpfile();
    if (!errors) throw std::runtime_error("tmpfile");
    // The duplicate keeps the nameless file alive after fclose. The child shares its offset, which
    // is why finish() seeks back to 0 before it reads.
    errorsFd_ = ::dup(::fileno(errors));
    errorsEnd = errorsFd_;
    std::fclose(errors);
  }
  // With the only read end closed before the fork, the run's writes find no reader; the -1 makes
  // finish() skip the reading and the closing.
  if (noReader) {
    ::close(output[0]);
    output[0] = -1;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(output[0]);
    if (onTerminal) {
      ::setsid();
      ::ioctl(output[1], TIOCSCTTY, 0);
    }
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(stderrIntoStdout || onTerminal ? STDOUT_FILENO : errorsEnd, STDERR_FILENO);
    ::close(errorsFd_);
    if (errorsEnd != errorsFd_) ::close(errorsEnd);
    int input = onTerminal ? output[1] : ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::close(output[1]);
    // Closed last: an open before would be given its number.
    if (closedStdout) ::close(STDOUT_FILENO);
    if (closedStdin) ::close(STDIN_FILENO);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // crash signals are sent on purpose here
    // 126 tells a directory that could not be entered from 127, an exec that failed.
    if (::chdir(directory.c_str()) < 0) ::_exit(126);
    if (ownProcessGroup) ::setpgid(0, 0);
    setSignalsAtExec(pendingSignals, ignoredSignals);
    if (fileSizeLimit) {
      rlimit limit{*fileSizeLimit, *fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (floodsOnRoom > 0) {
      ::setenv("LD_PRELOAD", TALLYBOARD_FLOOD_LIBRARY, 1);
      ::setenv("TALLYBOARD_TEST_FLOODS", std::to_string(floodsOnRoom).c_str(), 1);
    }
    if (fakeClock) {
      // The clock library goes in front of what is there, so with the flood library set just
      // above, the value names the clock library, a colon, then the flood library.
      const char* before = std::getenv("LD_PRELOAD");
      ::setenv("LD_PRELOAD", (library + (before ? std::string(":") + before : "")).c_str(), 1);
      // With a clockRate of 60, FAKETIME becomes `@1994-12-21 10:00:00 x60`; the @ makes the clock
      // run on from the date, and without it the clock stands still.
      std::string rate = clockRate > 1 ? " x" + std::to_string(clockRate) : "";
      ::setenv("FAKETIME", ((frozenClock ? "" : "@") + date + rate).c_str(), 1);
      // At the ordinary rate only the date is faked, and pauses and timeouts keep real monotonic
      // time.
      if (!frozenClock && clockRate <= 1) ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    }
    ::setenv("TZ", timeZone.c_str(), 1);
    // A sanitized build wants its runtime first; the clock library comes first here.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
    std::vector<char*> argv;
    for (const auto& word : runAs) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(TALLYBOARD_BINARY));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // While this process held a write end, reading the run's output would never reach its end.
  if (errorsEnd != errorsFd_) ::close(errorsEnd);
  if (!onTerminal) ::close(output[1]);
  outputFd_ = output[0];
  return pid_;
}

bool BinaryRun::waitForOutput(const std::string& text) {
  return waitForOutput([&](std::string_view output) { return output.find(text) != output.npos; });
}

bool BinaryRun::waitForOutput(const std::function<bool(std::string_view)>& seen) {
  for (int tries = 0; tries < 200; ++tries) {
    if (seen(received_)) return true;
    if (!readSome(outputFd_, received_, 50)) return false;
  }
  return seen(received_);
}

unsigned BinaryRun::terminalLocalModesNow() const {
  termios mode{};
  ::tcgetattr(terminalFd_, &mode);
  return static_cast<unsigned>(mode.c_lflag);
}

// Through a description of its own, so that the run's stays blocking; in
// small writes, so that room comes back a little at a time as it is read.
void BinaryRun::fillTerminal() const {
  int filler = ::open(::ttyname(terminalFd_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (filler < 0) throw std::runtime_error("open of the terminal to fill it");
  const std::string block(64, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);
}

bool BinaryRun::hasEnded() {
  int status = 0;
  // A child can be reaped only once, so its status is kept for finish(), which then does not wait
  // again.
  if (!waitStatus_ && ::waitpid(pid_, &status, WNOHANG) == pid_) waitStatus_ = status;
  return waitStatus_.has_value();
}

bool BinaryRun::endsWithin(int seconds) {
  // Polls every 20 ms, 50 times a second: 3 seconds make 150 tries. Nothing is read meanwhile, so
  // a run held up by a full pipe does not end.
  for (int tries = 0; tries < seconds * 50; ++tries) {
    if (hasEnded()) return true;
    ::usleep(20000);
  }
  return false;
}

void BinaryRun::readSlowly(std::size_t bytes, int pauseMs) {
  std::vector<char> buffer(bytes);
  // The terminal stays open on this side, so its output never ends by itself.
  while (!(onTerminal && hasEnded())) {
    // Waits by poll on the terminal, so that a silence of pauseMs leads back to hasEnded() instead
    // of a read that blocks for good.
    if (onTerminal && !waitReadable(outputFd_, pauseMs)) continue;
    ssize_t n = ::read(outputFd_, buffer.data(), bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received_.append(buffer.data(), static_cast<size_t>(n));
    ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
  }
}

int BinaryRun::unreadOutputBytes() const {
  int bytes = 0;
  ::ioctl(outputFd_, FIONREAD, &bytes);
  return bytes;
}

void BinaryRun::closeOutput() {
  ::close(outputFd_);
  outputFd_ = -1;
}

BinaryResult BinaryRun::finish() {
  BinaryResult result;
  result.output = std::move(received_);
  int status = 0;
  if (onTerminal) {
    // The terminal stays open on this side, so its output never ends by
    // itself: read until the process has gone, then what is left.
    while (!waitStatus_ && ::waitpid(pid_, &status, WNOHANG) == 0)
      readSome(outputFd_, result.output, 20);
    for (pollfd ready{outputFd_, POLLIN, 0}; ::poll(&ready, 1, 0) > 0;) {
      if (!readSome(outputFd_, result.output, 0)) break;
    }
    termios mode{};
    ::tcgetattr(terminalFd_, &mode);
    result.terminalLocalModes = static_cast<unsigned>(mode.c_lflag);
    ::close(terminalFd_);
    terminalFd_ = -1;
  } else {
    // Reading to the end comes before waitpid: a run with more output than the pipe holds would
    // otherwise block in its write and never exit.
    while (outputFd_ >= 0 && readSome(outputFd_, result.output, -1)) {
    }
    if (!waitStatus_) ::waitpid(pid_, &status, 0);
  }
  if (waitStatus_) status = *waitStatus_;
  if (outputFd_ >= 0) closeOutput();
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  ::lseek(errorsFd_, 0, SEEK_SET);
  char buffer[65536];
  for (ssize_t n; (n = ::read(errorsFd_, buffer, sizeof buffer)) > 0;)
    result.errors.append(buffer, static_cast<size_t>(n));
  ::close(errorsFd_);
  errorsFd_ = -1;
  // A sanitizer's report must still reach whoever reads the test's output.
  if (result.errors.find("Sanitizer") != std::string::npos)
    std::fputs(result.errors.c_str(), stderr);
  return result;
}

BinaryResult BinaryRun::run(const std::filesystem::path& directory) const {
  // start() and finish() change the object; on a copy, this one stays a description that can be
  // run again.
  BinaryRun copy = *this;
  copy.start(directory);
  return copy.finish();
}

}  // namespace tallyboard::testing
