#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/ticker.h"

namespace tallyboard {

DirectoryLock::DirectoryLock(FileSystem& files, const std::string& directory)
    : directory_(files, files.open(directory, O_RDONLY | O_DIRECTORY, 0)) {
  if (directory_.fd() < 0)
    throw Failure(
        describeError("Cannot create a file in directory " + directory, -directory_.fd()));
  int result = files.flock(directory_.fd(), LOCK_EX | LOCK_NB);
  if (result != -EWOULDBLOCK) {
    if (result < 0) throw Failure(describeError("Cannot lock directory " + directory, -result));
    return;
  }
  std::int64_t start = monotonicNs();
  do {
    result = files.flock(directory_.fd(), LOCK_EX);
  } while (result == -EINTR);
  if (result < 0) throw Failure(describeError("Cannot lock directory " + directory, -result));
  waitedNs_ = monotonicNs() - start;
}

}  // namespace tallyboard
