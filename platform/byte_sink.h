#pragma once

#include <string_view>

namespace tallyboard {

// Where the painted screen goes. Writing never fails the run and never
// holds it up for long: a screen that cannot be written to (closed, a pipe
// nobody reads, a hung-up terminal) just stops receiving, and one that
// takes bytes too slowly (a full pipe, a terminal held by Ctrl-S) is given
// up on after about a second.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Hands the bytes over, waiting about a second at most; false when not all were taken.
  virtual bool write(std::string_view bytes) = 0;
  // Whether some bytes would be taken now, without waiting.
  virtual bool ready() = 0;
};

inline constexpr int stalledScreenMs = 1000;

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
  // The descriptor it writes to, for the signal handler's last words.
  int fd() const { return fd_; }
  bool isTerminal() const { return terminal_; }

 private:
  bool waitWritable(long long deadlineNs);

  int fd_;
  bool ownDescription_ = false;
  bool mayStall_ = false;
  bool socket_ = false;
  bool terminal_ = false;
  bool broken_ = false;
};

// Where nothing needs to go, such as an error output that is the screen.
class NullSink : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
  bool ready() override { return true; }
};

// True when both descriptors lead to the very same terminal or file.
bool sameOpenFile(int first, int second);

}  // namespace tallyboard
