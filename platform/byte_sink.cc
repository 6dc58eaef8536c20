#include "platform/byte_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/terminal_mode.h"
#include "platform/ticker.h"

namespace tallyboard {
namespace {

// Without a description of its own the sink may only write what a poll
// promised room for; a terminal promises little.
constexpr std::size_t blockingChunkBytes = 256;

bool waitWritable(int fd, std::int64_t deadlineNs) {
  for (;;) {
    std::int64_t leftMs = (deadlineNs - monotonicNs()) / nsPerMs;
    pollfd room{fd, POLLOUT, 0};
    int result = ::poll(&room, 1, static_cast<int>(std::max<std::int64_t>(leftMs, 0)));
    if (result > 0) return true;
    if (result == 0 || errno != EINTR) return false;
  }
}

// Ctrl-Z and SIGTTOU are held off from the foreground check to the end of
// the write: a stop between the two could go on in the background, where
// the write would stop the run again (with stty tostop) or scribble over
// the shell's prompt.
class ForegroundWrite {
 public:
  explicit ForegroundWrite(bool terminal) : terminal_(terminal) {
    if (!terminal_) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ForegroundWrite(const ForegroundWrite&) = delete;
  ForegroundWrite& operator=(const ForegroundWrite&) = delete;
  ~ForegroundWrite() {
    if (terminal_) ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  bool terminal_;
  sigset_t previous_;
};

ssize_t writeOnce(int fd, const WriteWay& way, std::string_view bytes) {
  std::size_t size = way.chunkBytes ? std::min(bytes.size(), way.chunkBytes) : bytes.size();
  return way.socket ? ::send(fd, bytes.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                    : ::write(fd, bytes.data(), size);
}

}  // namespace

WriteEnd writeBefore(int fd, const WriteWay& way, std::string_view& bytes,
                     std::int64_t deadlineNs) {
  while (!bytes.empty()) {
    if (way.mayStall && !waitWritable(fd, deadlineNs)) return WriteEnd::stalled;
    ForegroundWrite foreground(way.terminal);
    if (way.terminal && terminalMode::inBackground(fd)) return WriteEnd::stalled;
    ssize_t written = writeOnce(fd, way, bytes);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
      return WriteEnd::broken;
    }
  }
  return WriteEnd::whole;
}

FdSink::FdSink(int fd) : fd_(fd) {
  struct stat info {};
  if (::fstat(fd, &info) < 0) return;
  // Files and devices such as /dev/null take every byte at once.
  way_.terminal = ::isatty(fd) != 0;
  way_.socket = S_ISSOCK(info.st_mode);
  way_.mayStall = way_.terminal || way_.socket || S_ISFIFO(info.st_mode);
  if (!way_.mayStall || way_.socket) return;
  way_.chunkBytes = blockingChunkBytes;
  // Opening the descriptor's own name gives a new open file description of
  // the same terminal or pipe, whose O_NONBLOCK nobody else sees.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return;
  fd_ = own;
  ownDescription_ = true;
  way_.chunkBytes = 0;
}

FdSink::~FdSink() {
  if (ownDescription_) ::close(fd_);
}

bool FdSink::ready() {
  if (broken_) return false;
  if (!way_.mayStall) return true;
  pollfd room{fd_, POLLOUT, 0};
  return ::poll(&room, 1, 0) > 0;
}

bool FdSink::write(std::string_view bytes) {
  if (broken_) return bytes.empty();
  WriteEnd end = writeBefore(fd_, way_, bytes, monotonicNs() + stalledScreenNs);
  broken_ = end == WriteEnd::broken;
  return end == WriteEnd::whole;
}

bool sameOpenFile(int first, int second) {
  struct stat a {
  }, b{};
  if (::fstat(first, &a) < 0 || ::fstat(second, &b) < 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tallyboard
