#pragma once

#include <string_view>

namespace tallyboard {

// Where the painted screen goes. Writing never fails the run: a screen that
// cannot be written to (closed, a pipe nobody reads, a hung-up terminal)
// just stops receiving.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
  bool broken_ = false;
};

// Where nothing needs to go, such as an error output that is the screen.
class NullSink : public ByteSink {
 public:
  void write(std::string_view) override {}
};

// True when both descriptors lead to the very same terminal or file.
bool sameOpenFile(int first, int second);

}  // namespace tallyboard
