/*
 * Finds a log by name in its directory and opens it for reading, after judging what kind of file
 * it is. The directory is walked first, the name matched inside it, and the entry looked at before
 * it is opened; the device rule is then applied again to the open descriptor. An entry the look
 * does not find gives -ENOENT, and a refusal or error is thrown as a Failure.
 */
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

bool isDevice(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); }

[[noreturn]] void refuseDevice(const std::string& found) {
  throw Failure("Cannot read log file " + found + ": a device, not a log file.");
}

// A FIFO ends only when its writer says so: one that another user made
// could hold a run, which may be root's, for ever.
void refuseFifoOfAnotherUser(const struct stat& info, const std::string& found) {
  // For a run as user 1000, a FIFO of 1000 or of root passes and one of 1001 is refused; for root,
  // only root's own pass.
  if (!S_ISFIFO(info.st_mode) || info.st_uid == ::geteuid() || info.st_uid == 0) return;
  throw Failure("Cannot read log file " + found + ": a FIFO of user " + userName(info.st_uid) +
                ".");
}

}  // namespace

int openDailyLog(FileSystem& files, const std::string& directory, const std::string& name,
                 std::string& found) {
  const std::string context = "Cannot read log file " + joinPath(directory, name);
  CheckedWalk directoryWalk(files, context, "Cannot read log directory");
  CheckedEntry logs = directoryWalk.directory(splitPath(directory, "/", false),
                                              !directory.empty() && directory[0] == '/');
  // Without a match the asked name is kept, so the look below decides that there is no log and
  // `found` still holds a name.
  std::string matched = findEntry(files, logs.directory.fd(), name, context).value_or(name);
  found = joinPath(directory, matched);
  CheckedWalk walk(files, "Cannot read log file " + found, "Cannot read log directory");
  CheckedEntry log = walk.entry(logs, PathName{matched, false});
  if (!log.info) return -ENOENT;
  if (isDevice(*log.info)) refuseDevice(found);
  refuseFifoOfAnotherUser(*log.info, found);
  // O_NOFOLLOW: a link swapped in since the check is not followed.
  int fd = files.openAt(log.directory.fd(), log.name, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) throw Failure(describeError("Cannot read log file " + found, -fd));
  FileHandle opened(files, fd);
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer holds even
  // if the name now leads to another file.
  struct stat info {};
  int result = files.statAt(fd, "", &info, AT_EMPTY_PATH);
  if (result < 0) throw Failure(describeError("Cannot read log file " + found, -result));
  if (isDevice(info)) refuseDevice(found);
  return opened.release();
}

}  // namespace tallyboard
