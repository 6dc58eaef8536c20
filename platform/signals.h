#pragma once

#include <signal.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"
#include "platform/job_control.h"

namespace tallyboard::signals {

// What must be undone however the process ends or stops. For every signal
// whose default action ends the process, the handler removes unfinished
// temporary files, puts the terminal's mode back and leaves the screen's
// last words, then ends the process by that same signal. Ctrl-Z (SIGTSTP)
// puts the terminal's mode back and leaves the last words before the
// process stops, and SIGCONT takes the run's mode up again. A signal
// ignored at start stays ignored.
void installSignalHandlers();

// A temporary file to remove, by its name in an open directory (or
// AT_FDCWD and a path), if a signal ends the run; returns a slot.
int rememberTemporary(int directoryFd, const std::string& name);
void forgetTemporary(int slot);

// Where the screen is painted and what a signal leaves there, such as the
// colours reset after a frame it cut short.
void rememberScreen(int fd, const WriteWay& way, std::string_view lastWords);

// Keeps the handled signals away while a file and its slot come to exist together.
class SignalBlock {
 public:
  SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  ~SignalBlock();

 private:
  sigset_t previous_;
};

}  // namespace tallyboard::signals

namespace tallyboard {

// As the handlers of SIGTSTP and SIGCONT count them.
class SignalJobControl : public JobControl {
 public:
  std::uint64_t continuations() override;
  std::int64_t stoppedNs() override;
};

}  // namespace tallyboard
