#include "platform/byte_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/ticker.h"

namespace tallyboard {
namespace {

// Without a description of its own the sink may only write what a poll
// promised room for; a terminal promises little.
constexpr std::size_t blockingChunkBytes = 256;

}  // namespace

FdSink::FdSink(int fd) : fd_(fd) {
  struct stat info {};
  if (::fstat(fd, &info) < 0) return;
  // Files and devices such as /dev/null take every byte at once.
  terminal_ = ::isatty(fd) != 0;
  socket_ = S_ISSOCK(info.st_mode);
  mayStall_ = terminal_ || socket_ || S_ISFIFO(info.st_mode);
  if (!mayStall_ || socket_) return;
  // Opening the descriptor's own name gives a new open file description of
  // the same terminal or pipe, whose O_NONBLOCK nobody else sees.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return;
  fd_ = own;
  ownDescription_ = true;
}

FdSink::~FdSink() {
  if (ownDescription_) ::close(fd_);
}

bool FdSink::waitWritable(long long deadlineNs) {
  for (;;) {
    long long leftMs = (deadlineNs - monotonicNs()) / 1000000;
    pollfd room{fd_, POLLOUT, 0};
    int result = ::poll(&room, 1, static_cast<int>(std::max(leftMs, 0LL)));
    if (result > 0) return true;
    if (result == 0 || errno != EINTR) return false;
  }
}

bool FdSink::ready() {
  if (broken_) return false;
  if (!mayStall_) return true;
  pollfd room{fd_, POLLOUT, 0};
  return ::poll(&room, 1, 0) > 0;
}

bool FdSink::write(std::string_view bytes) {
  const long long deadline = monotonicNs() + stalledScreenMs * 1000000LL;
  while (!broken_ && !bytes.empty()) {
    if (mayStall_ && !waitWritable(deadline)) return false;
    std::size_t size = mayStall_ && !ownDescription_ && !socket_
                           ? std::min(bytes.size(), blockingChunkBytes)
                           : bytes.size();
    ssize_t written = socket_ ? ::send(fd_, bytes.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data(), size);
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      broken_ = true;
    }
  }
  return bytes.empty();
}

bool sameOpenFile(int first, int second) {
  struct stat a {
  }, b{};
  if (::fstat(first, &a) < 0 || ::fstat(second, &b) < 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tallyboard
