#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tallyboard::testing {

struct Piece {
  off_t at;
  std::string bytes;
};

// A file of `size` bytes holding `pieces` where they say and holes
// elsewhere, as far as the file system makes holes. Returns why the file
// has no hole the kernel can tell of ("" when it has): a file system
// without holes or without SEEK_DATA.
std::string writeSparseFile(const std::string& name, off_t size, const std::vector<Piece>& pieces);

// The same bytes as they read: the holes' NULs written out.
std::string denseContent(off_t size, const std::vector<Piece>& pieces);

// The bytes the file takes on its disk.
off_t allocatedBytes(const std::string& name);

}  // namespace tallyboard::testing
