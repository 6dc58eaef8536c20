#pragma once

#include <string>
#include <string_view>

namespace tallyboard {

// Where text for the reader or for other programs goes, such as the help
// or counts on stdout. Unlike the screen's sink it takes every byte,
// waiting as long as the reader needs, as any Unix tool's output does; a
// reader that went away or a full disk is a Failure.
class DataOutput {
 public:
  virtual ~DataOutput() = default;
  virtual void write(std::string_view bytes) = 0;
};

class FdDataOutput : public DataOutput {
 public:
  // `shownName` is what a failure calls it.
  FdDataOutput(int fd, std::string shownName) : fd_(fd), shownName_(std::move(shownName)) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
  std::string shownName_;
};

}  // namespace tallyboard
