/*
 * Makes a file with holes between its pieces, and the same content as a plain string, and checks
 * that the holes are real.
 */
#include "tests/testing/sparse_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tallyboard::testing {

std::string writeSparseFile(const std::string& name, off_t size, const std::vector<Piece>& pieces) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Sets the length without writing, so what no piece covers can stay a hole.
  if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("cannot make " + name);
  for (const Piece& piece : pieces) {
    if (::pwrite(fd, piece.bytes.data(), piece.bytes.size(), piece.at) !=
        static_cast<ssize_t>(piece.bytes.size()))
      throw std::runtime_error("cannot write " + name);
  }
  // Where the allocation is delayed, the extents are known once written out.
  ::fsync(fd);
  off_t firstHole = ::lseek(fd, 0, SEEK_HOLE);
  // Saved first, since close may change errno.
  int seekError = errno;
  ::close(fd);
  if (firstHole < 0) return std::string("SEEK_HOLE fails: ") + std::strerror(seekError);
  // A file without holes still reports one at its very end, so firstHole then equals size.
  if (firstHole >= size || allocatedBytes(name) >= size)
    return "the file system makes no holes the kernel tells of";
  return "";
}

std::string denseContent(off_t size, const std::vector<Piece>& pieces) {
  std::string content(static_cast<std::size_t>(size), '\0');
  // A piece running past size lengthens the string, as pwrite lengthens the file.
  for (const Piece& piece : pieces)
    content.replace(static_cast<std::size_t>(piece.at), piece.bytes.size(), piece.bytes);
  return content;
}

off_t allocatedBytes(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + name);
  // st_blocks counts 512-byte units whatever the file system's block size: 8 make 4096 bytes.
  return info.st_blocks * 512;
}

}  // namespace tallyboard::testing
