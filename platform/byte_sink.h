#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ticker.h"

namespace tallyboard {

// Where the painted screen goes. Writing never fails the run and never
// holds it up for long: a screen that cannot be written to (closed, a pipe
// nobody reads, a hung-up terminal) just stops receiving, one that takes
// bytes too slowly (a full pipe, a terminal held by Ctrl-S) is given up on
// after stalledScreenNs, and a terminal whose foreground is another process
// group (a run sent on with bg) is not written to at all.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Hands the bytes over, waiting stalledScreenNs at most; false when not all were taken.
  virtual bool write(std::string_view bytes) = 0;
  // Whether some bytes would be taken now, without waiting.
  virtual bool ready() = 0;
};

// How long a frame, or a signal handler's last bytes, may wait for a screen
// that takes nothing: long enough for a terminal that is merely busy, short
// enough that a screen nobody reads costs the run little.
inline constexpr std::int64_t stalledScreenNs = nsPerSecond;

// How a descriptor takes bytes.
struct WriteWay {
  bool mayStall = false;       // a terminal, a pipe or a socket: wait for room with poll
  bool socket = false;         // send without SIGPIPE and without blocking
  bool terminal = false;       // nothing while another process group holds it
  std::size_t chunkBytes = 0;  // at most this much per write; 0 for any amount
};

enum class WriteEnd { whole, stalled, broken };

// Hands bytes to fd until all are taken (and removed from bytes), the
// deadline on the monotonic clock passes (or, for a terminal, another
// process group holds it), or the descriptor fails. Safe in a signal handler.
WriteEnd writeBefore(int fd, const WriteWay& way, std::string_view& bytes, std::int64_t deadlineNs);

class FdSink : public ByteSink {
 public:
  // Writes to a description of its own where `fd` is shared with others
  // (a terminal, a pipe), so that it can wait without blocking and without
  // changing the shell's open file.
  explicit FdSink(int fd);
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  ~FdSink() override;

  bool write(std::string_view bytes) override;
  bool ready() override;
  // The descriptor it writes to and how, for the signal handler's last words.
  int fd() const { return fd_; }
  const WriteWay& way() const { return way_; }
  bool isTerminal() const { return way_.terminal; }

 private:
  int fd_;
  bool ownDescription_ = false;
  WriteWay way_;
  bool broken_ = false;
};

// Where nothing needs to go, such as an error output that is the screen.
class NullSink : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
  bool ready() override { return true; }
};

// Keeps what it is given, for notes that cannot go out yet: on a terminal
// whose stderr is the screen, a line written amid the picture would be
// painted over, so the notes wait until the picture is done.
class HeldSink : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    held_ += bytes;
    return true;
  }
  bool ready() override { return true; }
  const std::string& held() const { return held_; }

 private:
  std::string held_;
};

// True when both descriptors lead to the very same terminal or file.
bool sameOpenFile(int first, int second);

}  // namespace tallyboard
