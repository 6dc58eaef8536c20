#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "console/terminal_keyboard.h"
#include "platform/terminal_mode.h"

namespace tallyboard {
namespace {

constexpr std::int64_t pendingPollNs = 5000000;

timespec asTimespec(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd), watching_(terminalMode::enterRunMode(fd)) {}

TerminalKeyboard::~TerminalKeyboard() {
  if (watching_) terminalMode::leaveRunMode();
}

int TerminalKeyboard::pendingKeys() {
  int count = 0;
  if (!watching_ || ::ioctl(fd_, FIONREAD, &count) < 0) return 0;
  return count;
}

void TerminalKeyboard::waitForKey(std::int64_t timeoutNs) {
  if (timeoutNs <= 0) return;
  if (watching_ && pendingKeys() == 0) {
    pollfd input{fd_, POLLIN, 0};
    timespec timeout = asTimespec(timeoutNs);
    ::ppoll(&input, 1, &timeout, nullptr);
    return;
  }
  // Keys already pending make the terminal always readable: look again soon.
  timespec pause = asTimespec(watching_ ? std::min(timeoutNs, pendingPollNs) : timeoutNs);
  ::nanosleep(&pause, nullptr);
}

}  // namespace tallyboard
