// Loaded into the run (LD_PRELOAD) to play another writer of its screen's
// pipe at its quickest: a poll that finds room in a pipe returns only once
// that room is taken by a flood written through a description of its own,
// so the write the run tries next finds the pipe full. Only the first
// TALLYBOARD_TEST_FLOODS such polls; the flood's bytes are all NUL.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> floodsLeft{-1};

bool takeAFlood() {
  if (floodsLeft.load() < 0) {
    const char* given = std::getenv("TALLYBOARD_TEST_FLOODS");
    floodsLeft.store(given ? static_cast<int>(std::strtol(given, nullptr, 10)) : 0);
  }
  return floodsLeft.fetch_sub(1) > 0;
}

bool isPipe(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

void fill(int fd) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  int flood = ::open(self, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (flood < 0) return;
  static const char page[4096] = {};
  while (::write(flood, page, sizeof page) > 0) {
  }
  ::close(flood);
}

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
  using Poll = int (*)(pollfd*, nfds_t, int);
  static const auto real = reinterpret_cast<Poll>(::dlsym(RTLD_NEXT, "poll"));
  const int result = real(fds, count, timeoutMs);
  if (result == 1 && count == 1 && (fds[0].revents & POLLOUT) != 0 && isPipe(fds[0].fd) &&
      takeAFlood())
    fill(fds[0].fd);
  return result;
}
