#include "platform/data_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace tallyboard {

void FdDataOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    // Another program sharing the open file may have made it non-blocking:
    // wait for room as a blocking write would.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd room{fd_, POLLOUT, 0};
      if (::poll(&room, 1, -1) >= 0 || errno == EINTR) continue;
    }
    throw Failure(describeError("Cannot write to " + shownName_, errno));
  }
}

}  // namespace tallyboard
