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

template <typename Call>
auto retryingInterrupts(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result < 0 ? -errno : result;
}

}  // namespace

int PosixFileSystem::open(const std::string& path, int flags, mode_t mode) {
  return retryingInterrupts([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t PosixFileSystem::read(int fd, void* buffer, size_t size) {
  return retryingInterrupts([&] { return ::read(fd, buffer, size); });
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

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return retryingInterrupts([&] { return ::rename(from.c_str(), to.c_str()); });
}

int PosixFileSystem::unlink(const std::string& path) {
  return retryingInterrupts([&] { return ::unlink(path.c_str()); });
}

int PosixFileSystem::lstat(const std::string& path, struct stat* info) {
  return retryingInterrupts([&] { return ::lstat(path.c_str(), info); });
}

int PosixFileSystem::stat(const std::string& path, struct stat* info) {
  return retryingInterrupts([&] { return ::stat(path.c_str(), info); });
}

int PosixFileSystem::readlink(const std::string& path, std::string* target) {
  char text[PATH_MAX];
  ssize_t length = retryingInterrupts([&] { return ::readlink(path.c_str(), text, sizeof text); });
  if (length < 0) return static_cast<int>(length);
  if (static_cast<size_t>(length) == sizeof text) return -ENAMETOOLONG;
  target->assign(text, static_cast<size_t>(length));
  return 0;
}

int PosixFileSystem::listDirectory(const std::string& path, std::vector<std::string>* names) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
  if (!directory) return -errno;
  names->clear();
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) names->emplace_back(entry->d_name);
  return errno != 0 ? -errno : 0;
}

int PosixFileSystem::currentDirectory(std::string* path) {
  std::unique_ptr<char, void (*)(void*)> text(::getcwd(nullptr, 0), std::free);
  if (!text) return -errno;
  path->assign(text.get());
  return 0;
}

int PosixFileSystem::waitForInput(int fd, int timeoutMs) {
  pollfd input{fd, POLLIN, 0};
  int result = ::poll(&input, 1, timeoutMs);
  return result < 0 ? -errno : result;
}

int PosixFileSystem::flock(int fd, int operation) {
  return ::flock(fd, operation) < 0 ? -errno : 0;
}

int PosixFileSystem::effectiveAccess(const std::string& path, int mode) {
  return retryingInterrupts([&] { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS); });
}

FileHandle::~FileHandle() { close(); }

void FileHandle::reset(int fd) {
  close();
  fd_ = fd;
}

int FileHandle::close() {
  if (fd_ < 0) return 0;
  int result = files_->close(fd_);
  fd_ = -1;
  return result;
}

}  // namespace tallyboard
