/*
 * Carries out the FileSystem interface with system calls and gives FileHandle its ownership of a
 * descriptor. Many methods go through retryingInterrupts, which repeats a call on EINTR and turns
 * failure into -errno; the others convert errno themselves. FileHandle marks "holds nothing" with
 * -1, and its destructor, move assignment and reset all release through its close().
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/file_system.h"

namespace tallyboard {
namespace {

// The call must return a signed type, since -errno comes back in the same type as a good result.
template <typename Call>
auto retryingInterrupts(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result < 0 ? -errno : result;
}

}  // namespace

int PosixFileSystem::openAt(int directoryFd, const std::string& name, int flags, mode_t mode) {
  return retryingInterrupts(
      [&] { return ::openat(directoryFd, name.c_str(), flags | O_CLOEXEC, mode); });
}

int PosixFileSystem::makeBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the current ones are passed back with only
  // O_NONBLOCK taken out; O_APPEND, for one, survives.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return -errno;
  return 0;
}

ssize_t PosixFileSystem::read(int fd, void* buffer, size_t size) {
  return retryingInterrupts([&] { return ::read(fd, buffer, size); });
}

off_t PosixFileSystem::seek(int fd, off_t offset, int whence) {
  off_t result = ::lseek(fd, offset, whence);
  return result < 0 ? -errno : result;
}

ssize_t PosixFileSystem::write(int fd, const void* buffer, size_t size) {
  return retryingInterrupts([&] { return ::write(fd, buffer, size); });
}

int PosixFileSystem::fsync(int fd) {
  return retryingInterrupts([&] { return ::fsync(fd); });
}

int PosixFileSystem::close(int fd) {
  // Linux releases the descriptor even when close reports EINTR; never retry.
  return ::close(fd) < 0 && errno != EINTR ? -errno : 0;
}

int PosixFileSystem::fchmod(int fd, mode_t mode) {
  return retryingInterrupts([&] { return ::fchmod(fd, mode); });
}

int PosixFileSystem::fchown(int fd, uid_t owner, gid_t group) {
  return retryingInterrupts([&] { return ::fchown(fd, owner, group); });
}

int PosixFileSystem::renameAt(int fromDirectoryFd, const std::string& from, int toDirectoryFd,
                              const std::string& to) {
  return retryingInterrupts(
      [&] { return ::renameat(fromDirectoryFd, from.c_str(), toDirectoryFd, to.c_str()); });
}

int PosixFileSystem::unlinkAt(int directoryFd, const std::string& name) {
  return retryingInterrupts([&] { return ::unlinkat(directoryFd, name.c_str(), 0); });
}

int PosixFileSystem::statAt(int fd, const std::string& name, struct stat* info, int flags) {
  return retryingInterrupts([&] { return ::fstatat(fd, name.c_str(), info, flags); });
}

int PosixFileSystem::readLinkAt(int fd, const std::string& name, std::string* target) {
  char text[PATH_MAX];
  ssize_t length =
      retryingInterrupts([&] { return ::readlinkat(fd, name.c_str(), text, sizeof text); });
  if (length < 0) return static_cast<int>(length);
  // readlinkat cuts a long target without an error. A result that fills the buffer may have been
  // cut, so it is refused; one of PATH_MAX - 1 bytes is whole.
  if (static_cast<size_t>(length) == sizeof text) return -ENAMETOOLONG;
  target->assign(text, static_cast<size_t>(length));
  return 0;
}

int PosixFileSystem::listDirectory(int directoryFd, std::vector<std::string>* names) {
  // A descriptor of its own: readdir moves the offset of the one it reads.
  int fd = retryingInterrupts(
      [&] { return ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fd;
  // From here closedir closes fd as well; only when fdopendir fails must it be closed by hand.
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(fd), ::closedir);
  if (!directory) {
    // Saved first, because close may change errno.
    int error = errno;
    ::close(fd);
    return -error;
  }
  names->clear();
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart. After an error the names read so far stay in the vector.
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) names->emplace_back(entry->d_name);
  return errno != 0 ? -errno : 0;
}

int PosixFileSystem::currentDirectory(std::string* path) {
  // Given a null buffer and size 0, glibc allocates as much as the path needs with malloc, hence
  // std::free.
  std::unique_ptr<char, void (*)(void*)> text(::getcwd(nullptr, 0), std::free);
  if (!text) return -errno;
  path->assign(text.get());
  return 0;
}

int PosixFileSystem::waitForInput(int fd, int timeoutMs) {
  pollfd input{fd, POLLIN, 0};
  // Not retried: a signal ends the wait with -EINTR. A hang-up also gives 1, as poll reports it
  // unasked.
  int result = ::poll(&input, 1, timeoutMs);
  return result < 0 ? -errno : result;
}

int PosixFileSystem::flock(int fd, int operation) {
  return ::flock(fd, operation) < 0 ? -errno : 0;
}

int PosixFileSystem::effectiveAccessAt(int directoryFd, const std::string& name, int mode) {
  return retryingInterrupts(
      [&] { return ::faccessat(directoryFd, name.c_str(), mode, AT_EACCESS); });
}

FileHandle::~FileHandle() { close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this check, assigning a handle to itself would close its own descriptor.
  if (this != &other) {
    close();
    files_ = other.files_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// The new descriptor must not be the one already held, since that is closed first.
void FileHandle::reset(int fd) {
  close();
  fd_ = fd;
}

int FileHandle::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

// The handle is emptied even when closing fails, so a second call does nothing and returns 0. The
// destructor drops the result; a caller who needs the error must call this first.
int FileHandle::close() {
  if (fd_ < 0) return 0;
  int result = files_->close(fd_);
  fd_ = -1;
  return result;
}

}  // namespace tallyboard
