#include "tests/testing/fake_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tallyboard::testing {

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tallyboard-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in `pattern`, so path_ is taken from it only
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // Tests take permissions away; give them back so everything can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // The iterator enters a directory only on its next step, so one of mode 000 is opened up
    // before the walk goes into it.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> leftoverTemporaries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

int FakeKeyboard::pendingKeys() {
  // Keys typed up to readTime_ are gone once that time has come; counting takes none away. With
  // keys at 5 and 8 and a read at 6, the count is 1 at time 5, 0 at 7 and 1 at 9.
  bool read = readTime_ >= 0 && readTime_ <= ticker_.now;
  int count = 0;
  for (auto time : keyTimes_) count += time <= ticker_.now && !(read && time <= readTime_);
  return count;
}

void FakeKeyboard::waitForKey(std::int64_t timeoutNs) {
  std::int64_t wakeUp = ticker_.now + timeoutNs;
  std::vector<std::int64_t> events = keyTimes_;
  events.push_back(readTime_);
  // The ticker jumps to the earliest event after now, or to the timeout: at 100, with a timeout of
  // 50 and keys at 90 and 120, it goes to 120. A key already there does not shorten the wait.
  for (auto time : events) {
    if (time > ticker_.now && time < wakeUp) wakeUp = time;
  }
  ticker_.now = wakeUp;
}

int FaultyFileSystem::openAt(int directoryFd, const std::string& name, int flags, mode_t mode) {
  return lookingUp(
      flags, pass("openAt", EACCES, [&] { return real_.openAt(directoryFd, name, flags, mode); }));
}
int FaultyFileSystem::lookingUp(int flags, int fd) {
  // Only an open that succeeded is noted, for close() to name it by.
  if (fd >= 0 && (flags & (O_PATH | O_DIRECTORY)) != 0) lookupFds_.insert(fd);
  return fd;
}
int FaultyFileSystem::makeBlocking(int fd) {
  return pass("makeBlocking", EBADF, [&] { return real_.makeBlocking(fd); });
}
ssize_t FaultyFileSystem::read(int fd, void* buffer, size_t size) {
  return pass("read", EIO, [&] { return real_.read(fd, buffer, size); });
}
off_t FaultyFileSystem::seek(int fd, off_t offset, int whence) {
  return pass("seek", EIO, [&] { return real_.seek(fd, offset, whence); });
}
ssize_t FaultyFileSystem::write(int fd, const void* buffer, size_t size) {
  return pass("write", ENOSPC, [&] { return real_.write(fd, buffer, size); });
}
int FaultyFileSystem::fsync(int fd) {
  return pass("fsync", EIO, [&] { return real_.fsync(fd); });
}
int FaultyFileSystem::close(int fd) {
  // A close that fails has still released the descriptor.
  int result = real_.close(fd);
  // Forgotten here because the system hands descriptor numbers out again: a data file that gets
  // this number later must count as "close".
  bool lookup = lookupFds_.erase(fd) > 0;
  return pass(lookup ? "closeLookup" : "close", EIO, [&] { return result; });
}
int FaultyFileSystem::fchmod(int fd, mode_t mode) {
  return pass("fchmod", EPERM, [&] { return real_.fchmod(fd, mode); });
}
int FaultyFileSystem::fchown(int fd, uid_t owner, gid_t group) {
  return pass("fchown", EPERM, [&] { return real_.fchown(fd, owner, group); });
}
int FaultyFileSystem::renameAt(int fromDirectoryFd, const std::string& from, int toDirectoryFd,
                               const std::string& to) {
  return pass("renameAt", EIO,
              [&] { return real_.renameAt(fromDirectoryFd, from, toDirectoryFd, to); });
}
int FaultyFileSystem::unlinkAt(int directoryFd, const std::string& name) {
  return pass("unlinkAt", EIO, [&] { return real_.unlinkAt(directoryFd, name); });
}
int FaultyFileSystem::statAt(int fd, const std::string& name, struct stat* info, int flags) {
  int result = pass("statAt", EIO, [&] { return real_.statAt(fd, name, info, flags); });
  if (result == 0) {
    auto owner = owners_.find({info->st_dev, info->st_ino});
    if (owner != owners_.end()) info->st_uid = owner->second;
  }
  return result;
}

void FaultyFileSystem::reportOwner(const std::filesystem::path& path, uid_t owner) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) < 0) throw std::runtime_error("no " + path.string());
  // Keyed by device and inode, so the owner holds under whatever path the entry is reached, while
  // another file renamed over it shows its real owner.
  owners_[{info.st_dev, info.st_ino}] = owner;
}
int FaultyFileSystem::readLinkAt(int fd, const std::string& name, std::string* target) {
  return pass("readLinkAt", EIO, [&] { return real_.readLinkAt(fd, name, target); });
}
int FaultyFileSystem::listDirectory(int directoryFd, std::vector<std::string>* names) {
  return pass("listDirectory", EIO, [&] { return real_.listDirectory(directoryFd, names); });
}
int FaultyFileSystem::effectiveAccessAt(int directoryFd, const std::string& name, int mode) {
  return pass("effectiveAccessAt", EACCES,
              [&] { return real_.effectiveAccessAt(directoryFd, name, mode); });
}
int FaultyFileSystem::currentDirectory(std::string* path) {
  return pass("currentDirectory", EACCES, [&] { return real_.currentDirectory(path); });
}

int FaultyFileSystem::waitForInput(int fd, int timeoutMs) {
  // An interrupted wait, as by the SIGCONT after Ctrl-Z and fg.
  return pass("waitForInput", EINTR, [&] { return real_.waitForInput(fd, timeoutMs); });
}

int FaultyFileSystem::flock(int fd, int operation) {
  return pass("flock", ENOLCK, [&] { return real_.flock(fd, operation); });
}

std::vector<std::string> callsOfADryRun(FileSystem& real,
                                        const std::function<void(FileSystem&)>& run) {
  // failAt stays 0, which no call number equals, so the calls all reach `real` and their effects
  // stay there.
  FaultyFileSystem counting(real);
  run(counting);
  return counting.callNames();
}

// Among openAt, write, write, close, the name `write` gives 2 with nth 1, 3 with -1 and 0 with 3.
// Handed on as failAt, 0 fails no call.
int numberOfCall(const std::vector<std::string>& calls, const std::string& name, int nth) {
  const int count = static_cast<int>(calls.size());
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    int index = nth > 0 ? i : count - 1 - i;
    if (calls[index] == name && ++seen == std::abs(nth)) return index + 1;
  }
  return 0;
}

std::string rowText(const TextConsole& console, int row) {
  std::string text;
  // Columns count from 1, and blanks at the row's end are kept.
  for (int column = 1; column <= screenColumns; ++column)
    text += static_cast<char>(console.cell(row, column).character);
  return text;
}

}  // namespace tallyboard::testing
