#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/ticker.h"

namespace tallyboard {

// Anyone who may read a directory may lock it: a wait without end would
// let any user hold every run. Long enough for any real run to finish.
inline constexpr std::int64_t lockWaitLimitNs = 60 * nsPerSecond;

// An advisory lock (flock) on an open directory, held while it lives, so
// that two runs writing the same bulletins take turns: a second run waits
// for the first to finish, at most lockWaitLimitNs of `ticker`'s time.
// While it waits, `waiting` learns about once a second how long it has.
// Failures throw Failure "Another run has held the bulletins in
// <directory> for 60 s." or "Cannot lock directory <directory>: <reason>.".
class DirectoryLock {
 public:
  using Waiting = std::function<void(std::int64_t waitedNs)>;
  DirectoryLock(FileSystem& files, int directoryFd, const std::string& directory, Ticker& ticker,
                const Waiting& waiting);
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // How long it waited for another holder; 0 when the lock was free.
  std::int64_t waitedNs() const { return waitedNs_; }

 private:
  std::int64_t waitedNs_ = 0;
};

}  // namespace tallyboard
