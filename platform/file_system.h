#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace tallyboard {

// The file services the program needs, one call per system call it stands
// for. Results follow the system calls, except that a failure returns
// -errno instead of setting errno, so a fake can fail any single call.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // openat: `name` taken from the directory `directoryFd` (AT_FDCWD: the
  // working directory); returns a new descriptor (close-on-exec), or -errno.
  virtual int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) = 0;
  // fcntl: clears O_NONBLOCK of the open file `fd`, so its reads wait for
  // data again; returns 0, or -errno.
  virtual int makeBlocking(int fd) = 0;
  // Returns the bytes read, 0 at the end, or -errno; an interrupted read is retried.
  virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
  // lseek: returns the new offset, or -errno (-ENXIO where SEEK_DATA finds no data after `offset`).
  virtual off_t seek(int fd, off_t offset, int whence) = 0;
  // Returns the bytes written, possibly fewer than asked, or -errno.
  virtual ssize_t write(int fd, const void* buffer, size_t size) = 0;
  // Returns 0 once the file's data (a directory's entries) is on the disk, or -errno.
  virtual int fsync(int fd) = 0;
  // Returns 0, or -errno; the descriptor is gone either way.
  virtual int close(int fd) = 0;
  // Returns 0, or -errno.
  virtual int fchmod(int fd, mode_t mode) = 0;
  // Returns 0, or -errno (-EPERM where this user may not give the file away).
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  // renameat: replaces `to` by `from` in one step; returns 0, or -errno.
  virtual int renameAt(int fromDirectoryFd, const std::string& from, int toDirectoryFd,
                       const std::string& to) = 0;
  // unlinkat of a file; returns 0, or -errno.
  virtual int unlinkAt(int directoryFd, const std::string& name) = 0;
  // fstatat with `flags` (AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH for `fd` itself); returns 0, or
  // -errno.
  virtual int statAt(int fd, const std::string& name, struct stat* info, int flags) = 0;
  // readlinkat: sets `target` to the link's text ("" as `name`: the link
  // `fd` stands for, opened with O_PATH); returns 0, or -errno.
  virtual int readLinkAt(int fd, const std::string& name, std::string* target) = 0;
  // Sets `names` to the entries of the directory `directoryFd` leads to, in
  // no order, "." and ".." among them; returns 0, or -errno.
  virtual int listDirectory(int directoryFd, std::vector<std::string>* names) = 0;
  // Sets `path` to the absolute working directory; returns 0, or -errno.
  virtual int currentDirectory(std::string* path) = 0;
  // flock: 0, or -errno (-EWOULDBLOCK when LOCK_NB finds it held).
  virtual int flock(int fd, int operation) = 0;
  // poll for input: 1 when a read would not block, 0 after timeoutMs (-1: none), or -errno.
  virtual int waitForInput(int fd, int timeoutMs) = 0;
  // faccessat with AT_EACCESS: 0 when this process, as the user it runs as, may; or -errno.
  virtual int effectiveAccessAt(int directoryFd, const std::string& name, int mode) = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override;
  int makeBlocking(int fd) override;
  ssize_t read(int fd, void* buffer, size_t size) override;
  off_t seek(int fd, off_t offset, int whence) override;
  ssize_t write(int fd, const void* buffer, size_t size) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int renameAt(int fromDirectoryFd, const std::string& from, int toDirectoryFd,
               const std::string& to) override;
  int unlinkAt(int directoryFd, const std::string& name) override;
  int statAt(int fd, const std::string& name, struct stat* info, int flags) override;
  int readLinkAt(int fd, const std::string& name, std::string* target) override;
  int listDirectory(int directoryFd, std::vector<std::string>* names) override;
  int currentDirectory(std::string* path) override;
  int waitForInput(int fd, int timeoutMs) override;
  int flock(int fd, int operation) override;
  int effectiveAccessAt(int directoryFd, const std::string& name, int mode) override;
};

// Closes the descriptor when it goes out of scope, unless closed already.
class FileHandle {
 public:
  FileHandle(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : files_(other.files_), fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  int fd() const { return fd_; }
  void reset(int fd);  // closes the descriptor held before
  int close();         // result of the close call, or 0 when already closed
  int release();       // hands the descriptor over, not to be closed here

 private:
  FileSystem* files_;
  int fd_;
};

}  // namespace tallyboard
