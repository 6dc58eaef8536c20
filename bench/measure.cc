// Runs a command once and prints what it cost as a whole process:
//   cpu_ms (user + system), wall_ms and peak resident memory in KiB.
// CPU time leaves out time spent waiting, such as tallyboard's pause.
//   measure COMMAND [ARG ...]
// stdin is /dev/null; stdout goes to a pipe that is read and dropped, not to
// /dev/null, which some tools (GNU grep) notice and stop early for.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

double nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure COMMAND [ARG ...]\n");
    return 2;
  }
  int output[2];
  if (pipe(output) < 0) return 1;
  double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  close(output[1]);
  char buffer[65536];
  while (read(output[0], buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double wall = nowMs() - start;
  std::printf("cpu_ms=%.3f wall_ms=%.3f maxrss_kb=%ld status=%d\n",
              milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime), wall, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
