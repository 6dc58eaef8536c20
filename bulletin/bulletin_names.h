#pragma once

#include <string>

#include "platform/checked_path.h"
#include "platform/file_system.h"

namespace tallyboard {

struct BulletinTargets {
  // The bulletins' directory, reached by a walk that checked every link
  // on the way, open for reading; `directory.path` names it as matched.
  CheckedEntry directory;
  // Each bulletin's name in it, matched to what exists, else in capitals.
  std::string colourName;
  std::string plainName;
  // As messages name them: the directory as matched, a part that does not
  // exist as it was given.
  std::string colour;
  std::string plain;
};

// "/" and "\" both separate directories. Each directory and each bulletin
// is matched to an existing entry whatever the case of its letters, the
// exact name first; a bulletin that does not exist yet takes the name
// given in capitals. Links on the way are checked as CheckedWalk says.
BulletinTargets locateBulletins(FileSystem& files, const std::string& bulletinBase);

// Where the bulletin `name` of `targets` really is, its links followed
// and checked; `shownName` names it in messages.
CheckedEntry followBulletin(FileSystem& files, const BulletinTargets& targets,
                            const std::string& name, const std::string& shownName);

}  // namespace tallyboard
