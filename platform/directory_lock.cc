#include "platform/directory_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/failure.h"

namespace tallyboard {
namespace {

// flock has no time limit of its own: tried again this often, which
// costs nothing next to a run and ends the wait soon after the holder's.
constexpr std::int64_t retryNs = nsPerSecond / 20;

}  // namespace

// The lock goes with the directory's open file description, which the
// caller keeps open until the bulletins are renamed: it ends with it.
DirectoryLock::DirectoryLock(FileSystem& files, int directoryFd, const std::string& directory,
                             Ticker& ticker, const Waiting& waiting) {
  const std::int64_t start = ticker.nowNs();
  std::int64_t secondsTold = 0;
  int result = files.flock(directoryFd, LOCK_EX | LOCK_NB);
  while (result == -EWOULDBLOCK) {
    waitedNs_ = ticker.nowNs() - start;
    if (waitedNs_ >= lockWaitLimitNs)
      throw Failure("Another run has held the bulletins in " + directory + " for " +
                    std::to_string(lockWaitLimitNs / nsPerSecond) + " s.");
    if (waitedNs_ / nsPerSecond > secondsTold) {
      secondsTold = waitedNs_ / nsPerSecond;
      waiting(waitedNs_);
    }
    ticker.sleepNs(retryNs);
    result = files.flock(directoryFd, LOCK_EX | LOCK_NB);
    if (result == 0) waitedNs_ = ticker.nowNs() - start;
  }
  if (result < 0) throw Failure(describeError("Cannot lock directory " + directory, -result));
}

}  // namespace tallyboard
