#include "logscan/log_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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
  // For a run as user 1000, a FIFO of 1000 or of root passes and one of 1001 is refused; for root,
  // only root's own pass.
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
                const struct stat* checkedByTheWalk, LogReads& reads) {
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
  reads = readsOf(info);
  return opened.release();
}

// A link is followed as CheckedWalk allows; what it leads to is looked at
// before it is opened, so a device behind a link is never opened at all.
int openThroughLink(FileSystem& files, const CheckedEntry& logs, const std::string& entry,
                    const std::string& found, LogReads& reads) {
  // The log's own message: the directory it names is not the one the user gave.
  CheckedWalk walk(files, "Cannot read log file " + found, "");
  CheckedEntry log = walk.entry(logs, PathName{entry, false});
  if (!log.info) return -ENOENT;
  refuseByType(*log.info, found);
  int fd = files.openAt(log.directory.fd(), log.name, logOpenFlags, 0);
  if (fd < 0) failOpening(found, -fd);
  return checkOpened(files, FileHandle(files, fd), found, &*log.info, reads);
}

// The entry `entry` of the log directory, opened; none when there is no
// such entry, -ENOENT when it is a link that leads nowhere.
std::optional<int> openLogEntry(FileSystem& files, const CheckedEntry& logs,
                                const std::string& entry, const std::string& found,
                                LogReads& reads) {
  int fd = files.openAt(logs.directory.fd(), entry, logOpenFlags, 0);
  if (fd == -ENOENT) return std::nullopt;
  if (fd == -ELOOP) return openThroughLink(files, logs, entry, found, reads);
  if (fd < 0) failOpening(found, -fd);
  return checkOpened(files, FileHandle(files, fd), found, nullptr, reads);
}

std::string contextFor(const std::string& directory, const std::string& name) {
  return "Cannot read log file " + joinPath(directory, name);
}

}  // namespace

LogDirectory::LogDirectory(FileSystem& files, std::string directory, bool listFirst)
    : files_(files), given_(std::move(directory)), listFirst_(listFirst) {}

// The walk's refusals name the first log looked for, as each log's would.
const CheckedEntry& LogDirectory::walked(const std::string& name) {
  if (!logs_) {
    CheckedWalk walk(files_, contextFor(given_, name), "Cannot read log directory");
    walk.nameDirectoriesAs(given_);
    logs_ = walk.directory(splitPath(given_, "/", false), !given_.empty() && given_[0] == '/');
  }
  return *logs_;
}

const std::string* LogDirectory::listed(const std::string& name) {
  if (!listing_)
    listing_ = listEntriesByCapitals(files_, logs_->directory.fd(), contextFor(given_, name));
  auto entry = listing_->find(inCapitals(name));
  return entry == listing_->end() ? nullptr : &entry->second;
}

std::optional<int> LogDirectory::openEntry(const std::string& entry, std::string& found,
                                           LogReads& reads) {
  found = joinPath(given_, entry);
  std::optional<int> fd = openLogEntry(files_, *logs_, entry, found, reads);
  if (!fd) found.clear();
  return fd;
}

// Once listed, the directory says which of the names the board writes is
// there, so that no open is tried in vain: of the names that differ only in
// case, the one in capitals is listed first, and the one in small letters
// still comes before any other. A log missing from the listing may have
// appeared after it, as today's may: the names the board writes are tried.
std::vector<std::string> LogDirectory::namesToTry(const std::string& name) {
  const std::string* listedEntry = listing_ ? listed(name) : nullptr;
  std::string small = inSmallLetters(name);
  if (!listedEntry) return {name, small};
  if (*listedEntry == name || *listedEntry == small) return {*listedEntry};
  return {small, *listedEntry};
}

int LogDirectory::open(const std::string& name, std::string& found, LogReads& reads) {
  walked(name);
  if (listFirst_) listed(name);
  for (const std::string& entry : namesToTry(name)) {
    if (std::optional<int> fd = openEntry(entry, found, reads)) return *fd;
  }
  const std::string* entry = listed(name);
  std::optional<int> fd = entry ? openEntry(*entry, found, reads) : std::nullopt;
  if (!fd) found = joinPath(given_, name);
  return fd.value_or(-ENOENT);
}

}  // namespace tallyboard
