#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tallyboard::testing {

// A log that is a FIFO holds the scan until the test writes to it.
class HeldLog {
 public:
  explicit HeldLog(std::string name = "122194.LOG") : name_(std::move(name)) {
    ::mkfifo(name_.c_str(), 0644);
  }
  // Returns once the program has opened the log.
  bool waitForReader() {
    for (int tries = 0; tries < 200 && fd_ < 0; ++tries) {
      fd_ = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fd_ >= 0;
  }
  // Lines the program may read while the log stays held.
  void feed(const std::string& content) {
    ssize_t written = ::write(fd_, content.data(), content.size());
    EXPECT_EQ(written, static_cast<ssize_t>(content.size()));
  }
  // As much of it as fits while the program is not reading; false if none did.
  bool offer(const std::string& content) {
    return ::write(fd_, content.data(), content.size()) > 0;
  }
  void release(const std::string& content) {
    feed(content);
    ::close(fd_);
  }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace tallyboard::testing
