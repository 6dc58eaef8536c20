#include "platform/byte_sink.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tallyboard {

void FdSink::write(std::string_view bytes) {
  constexpr int stalledWriteMs = 1000;
  while (!broken_ && !bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLOUT, 0};
      broken_ = ::poll(&ready, 1, stalledWriteMs) <= 0;
    } else {
      broken_ = true;
    }
  }
}

bool sameOpenFile(int first, int second) {
  struct stat a {
  }, b{};
  if (::fstat(first, &a) < 0 || ::fstat(second, &b) < 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tallyboard
