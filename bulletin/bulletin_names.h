#pragma once

#include <string>

#include "platform/file_system.h"

namespace tallyboard {

struct BulletinTargets {
  // Matched to what exists; a part that does not exist keeps the name
  // given. Messages name them so, as they are on disk.
  std::string directory;  // "." for the current one
  std::string colour;
  std::string plain;
};

// "/" and "\" both separate directories. Each directory and each bulletin
// is matched to an existing entry whatever the case of its letters, the
// exact name first; a bulletin that does not exist yet keeps the name given.
BulletinTargets locateBulletins(FileSystem& files, const std::string& bulletinBase);

}  // namespace tallyboard
