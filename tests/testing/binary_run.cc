#include "tests/testing/binary_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

pid_t BinaryRun::start(const std::filesystem::path& directory) {
  int output[2];
  if (::pipe(output) < 0) throw std::runtime_error("pipe");
  std::string library = fakeTimeLibrary();
  FILE* errors = std::tmpfile();
  if (!errors) throw std::runtime_error("tmpfile");
  errorsFd_ = ::dup(::fileno(errors));
  std::fclose(errors);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(output[0]);
    if (closedStdout) {
      ::close(STDOUT_FILENO);
    } else {
      ::dup2(output[1], STDOUT_FILENO);
    }
    ::close(output[1]);
    ::dup2(stderrIntoStdout ? STDOUT_FILENO : errorsFd_, STDERR_FILENO);
    ::close(errorsFd_);
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    if (::chdir(directory.c_str()) < 0) ::_exit(126);
    if (fileSizeLimit) {
      rlimit limit{*fileSizeLimit, *fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::setenv("LD_PRELOAD", library.c_str(), 1);
    ::setenv("FAKETIME", ("@" + date).c_str(), 1);
    ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    ::setenv("TZ", "UTC", 1);
    // A sanitized build wants its runtime first; the clock library comes first here.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
    std::vector<char*> argv{const_cast<char*>(TALLYBOARD_BINARY)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  outputFd_ = output[0];
  return pid_;
}

void BinaryRun::closeOutput() {
  ::close(outputFd_);
  outputFd_ = -1;
}

BinaryResult BinaryRun::finish() {
  BinaryResult result;
  char buffer[65536];
  for (ssize_t n; outputFd_ >= 0 && (n = ::read(outputFd_, buffer, sizeof buffer)) != 0;) {
    if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  if (outputFd_ >= 0) closeOutput();
  int status = 0;
  ::waitpid(pid_, &status, 0);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  ::lseek(errorsFd_, 0, SEEK_SET);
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
  BinaryRun copy = *this;
  copy.start(directory);
  return copy.finish();
}

}  // namespace tallyboard::testing
