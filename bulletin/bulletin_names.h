#pragma once

#include <string>

#include "platform/file_system.h"

namespace tallyboard {

struct BulletinTarget {
  std::string path;       // where it is written, matched to what exists
  std::string shownName;  // the name as given, for messages
};

struct BulletinTargets {
  BulletinTarget colour;
  BulletinTarget plain;
};

// "/" and "\" both separate directories. Each directory and each bulletin
// is matched to an existing entry whatever the case of its letters, the
// exact name first; a bulletin that does not exist yet keeps the name given.
BulletinTargets locateBulletins(FileSystem& files, const std::string& bulletinBase);

}  // namespace tallyboard
