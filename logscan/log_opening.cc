#include "logscan/log_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/checked_path.h"
#include "platform/failure.h"
#include "platform/name_lookup.h"

namespace tallyboard {
namespace {

// Neither a FIFO without a writer nor a device (a serial line waiting for
// its carrier) can hold an open that does not block; the file is judged
// from what was opened, so a name swapped meanwhile changes nothing.
constexpr int logOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

bool isDevice(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); }

[[noreturn]] void refuseDevice(const std::string& found) {
  throw Failure("Cannot read log file " + found + ": a device, not a log file.");
}

// A FIFO ends only when its writer says so: one that another user made
// could hold a run, which may be root's, for ever.
void refuseFifoOfAnotherUser(const struct stat& info, const std::string& found) {
  if (!S_ISFIFO(info.st_mode) || info.st_uid == ::geteuid() || info.st_uid == 0) return;
  throw Failure("Cannot read log file " + found + ": a FIFO of user " + userName(info.st_uid) +
                ".");
}

void refuseByType(const struct stat& info, const std::string& found) {
  if (isDevice(info)) refuseDevice(found);
  refuseFifoOfAnotherUser(info, found);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void failOpening(const std::string& found, int errorNumber) {
  throw Failure(describeError("Cannot read log file " + found, errorNumber));
}

// The rules applied to the open descriptor itself; a FIFO they allow is
// read as a slow log, its reads waiting for its writer.
int checkOpened(FileSystem& files, FileHandle opened, const std::string& found,
                const struct stat* checkedByTheWalk) {
  struct stat info {};
  int result = files.statAt(opened.fd(), "", &info, AT_EMPTY_PATH);
  if (result < 0) failOpening(found, -result);
  if (checkedByTheWalk && !sameFile(info, *checkedByTheWalk))
    throw Failure("Cannot read log file " + found + ": replaced while it was opened.");
  refuseByType(info, found);
  if (S_ISFIFO(info.st_mode)) {
    result = files.makeBlocking(opened.fd());
    if (result < 0) failOpening(found, -result);
  }
  return opened.release();
}

// A link is followed as CheckedWalk allows; what it leads to is looked at
// before it is opened, so a device behind a link is never opened at all.
int openThroughLink(FileSystem& files, const CheckedEntry& logs, const std::string& entry,
                    const std::string& found) {
  CheckedWalk walk(files, "Cannot read log file " + found, "Cannot read log directory");
  CheckedEntry log = walk.entry(logs, PathName{entry, false});
  if (!log.info) return -ENOENT;
  refuseByType(*log.info, found);
  int fd = files.openAt(log.directory.fd(), log.name, logOpenFlags, 0);
  if (fd < 0) failOpening(found, -fd);
  return checkOpened(files, FileHandle(files, fd), found, &*log.info);
}

// The entry `entry` of the log directory, or -ENOENT when there is none.
int openLogEntry(FileSystem& files, const CheckedEntry& logs, const std::string& entry,
                 const std::string& found) {
  int fd = files.openAt(logs.directory.fd(), entry, logOpenFlags, 0);
  if (fd == -ENOENT) return -ENOENT;
  if (fd == -ELOOP) return openThroughLink(files, logs, entry, found);
  if (fd < 0) failOpening(found, -fd);
  return checkOpened(files, FileHandle(files, fd), found, nullptr);
}

}  // namespace

int openDailyLog(FileSystem& files, const std::string& directory, const std::string& name,
                 std::string& found) {
  const std::string context = "Cannot read log file " + joinPath(directory, name);
  CheckedWalk directoryWalk(files, context, "Cannot read log directory");
  CheckedEntry logs = directoryWalk.directory(splitPath(directory, "/", false),
                                              !directory.empty() && directory[0] == '/');
  std::string matched = findEntry(files, logs.directory.fd(), name, context).value_or(name);
  found = joinPath(directory, matched);
  return openLogEntry(files, logs, matched, found);
}

}  // namespace tallyboard
