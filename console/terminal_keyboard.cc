/*
 * Counts and awaits keys on one descriptor. The constructor's result from enterRunMode settles for
 * the object's life whether the methods ask the descriptor at all or count nothing and just sleep.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "console/terminal_keyboard.h"
#include "platform/terminal_mode.h"
#include "platform/ticker.h"

namespace tallyboard {
namespace {

// Keys already pending make the terminal always readable: look again this soon.
constexpr std::int64_t pendingPollNs = 5 * nsPerMs;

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
    // ppoll returns early on input, and a signal can cut it short too, so a return proves neither
    // a key nor the full time.
    pollfd input{fd_, POLLIN, 0};
    timespec timeout = timespecOf(timeoutNs);
    ::ppoll(&input, 1, &timeout, nullptr);
    return;
  }
  timespec pause = timespecOf(watching_ ? std::min(timeoutNs, pendingPollNs) : timeoutNs);
  ::nanosleep(&pause, nullptr);
}

}  // namespace tallyboard
