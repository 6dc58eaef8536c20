#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace tallyboard {

// An advisory lock (flock) on a directory, held while it lives, so that two
// runs writing the same bulletins take turns: a second run waits for the
// first to finish. Failures throw Failure "Cannot create a file in
// directory <directory>: <reason>." or "Cannot lock directory ...".
class DirectoryLock {
 public:
  DirectoryLock(FileSystem& files, const std::string& directory);
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // How long it waited for another holder; 0 when the lock was free.
  std::int64_t waitedNs() const { return waitedNs_; }

 private:
  FileHandle directory_;
  std::int64_t waitedNs_ = 0;
};

}  // namespace tallyboard
