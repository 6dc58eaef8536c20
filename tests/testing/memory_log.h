#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace tallyboard::testing {

// A log held in memory, handed out in reads of at most `chunk` bytes, so
// that line ends and CR LF pairs fall across the reader's refills.
struct MemoryLog : PosixFileSystem {
  MemoryLog(std::string_view content, std::size_t chunk) : content(content), chunk(chunk) {}
  ssize_t read(int, void* buffer, size_t wanted) override {
    std::size_t count = std::min({wanted, chunk, content.size()});
    std::copy_n(content.data(), count, static_cast<char*>(buffer));
    content.remove_prefix(count);
    return static_cast<ssize_t>(count);
  }
  off_t seek(int, off_t, int) override { return -ESPIPE; }  // read as a stream, as a FIFO is
  int close(int) override { return 0; }
  int waitForInput(int, int) override { return 1; }  // memory never keeps a reader waiting

  std::string_view content;
  std::size_t chunk;
};

}  // namespace tallyboard::testing
