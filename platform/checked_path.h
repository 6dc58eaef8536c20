#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tallyboard {

// The directory a link of another user led to, as the walk stands below
// it: a ".." may climb back to it and no further, since the link's maker
// chose where that ".." lands.
struct ForeignLinkTarget {
  uid_t linkOwner = 0;
  std::string linkPath;  // as the walk found it, for messages
  int depth = 0;         // of the walk's place below the link's target
};

// Where a checked walk led: the directory that holds the entry, open for
// reading, and the entry's name there. Everything done after the walk goes
// through `directory`, so a link swapped in after the check changes nothing.
struct CheckedEntry {
  FileHandle directory;
  struct stat directoryInfo {};
  std::string name;
  std::optional<struct stat> info;  // none for a file still to be made
  std::string path;                 // the directory's path as the walk found it, for messages
  std::optional<ForeignLinkTarget> below;  // where `directory` lies below one
};

// One name of a path, and whether it matches an entry whatever the case of
// its ASCII letters (the exact name first), as a DOS file layer would.
struct PathName {
  std::string name;
  bool anyCase = false;
};

// The user's login name, or the number where the user has none.
std::string userName(uid_t user);

// The names of `path` between any of `separators`, "" for each empty one.
std::vector<PathName> splitPath(const std::string& path, std::string_view separators, bool anyCase);

// Resolves paths one name at a time, from descriptor to descriptor (openat
// with O_PATH | O_NOFOLLOW), so that a run which may be root's never goes
// where a link of another user aims it. A symbolic link met on the way (a
// directory, a link inside a link's text, the entry itself) is followed
// only when the running user or root made it, or when its maker also owns
// what it leads to (for a file still to be made, the directory it would be
// made in). Otherwise: Failure "<refusal>: a link of user U to a directory
// of user V.". A ".." that would climb out of a directory that a link of
// another user (neither root nor the running user) led to: Failure
// "<refusal>: \"..\" climbs out of L, a link of user U.". A directory
// that cannot be reached: Failure
// "<directoryFailure> <path>: <reason>." (without a directoryFailure,
// "<refusal>: <reason>."), any other error "<refusal>: <reason>.".
class CheckedWalk {
 public:
  CheckedWalk(FileSystem& files, std::string refusal, std::string directoryFailure);
  // A directory that cannot be reached is then named `path` in the
  // failure, whichever of its parts failed: the path as its user gave it.
  void nameDirectoriesAs(std::string path) { shownDirectory_ = std::move(path); }

  // The directory that `names` lead to from the working directory (from
  // "/" when `absolute`), with `path` naming it as matched, links unfollowed.
  CheckedEntry directory(const std::vector<PathName>& names, bool absolute);
  // The entry `name` of `directory`, its links followed; `path` then names
  // the directory it is really in.
  CheckedEntry entry(const CheckedEntry& directory, const PathName& name);

 private:
  struct Place {
    FileHandle fd;  // O_PATH
    std::string path;
    std::optional<ForeignLinkTarget> below;
  };
  struct Reached {
    Place directory;
    std::string name;
    std::optional<struct stat> info;
  };

  Place start(bool absolute, const std::string& path);
  Place copyOf(int directoryFd, const std::string& path,
               const std::optional<ForeignLinkTarget>& below);
  Place through(Place from, const std::vector<PathName>& names);
  Reached within(Place directory, const PathName& name);
  Place followToDirectory(const Place& at, const FileHandle& link, uid_t linkOwner,
                          const std::string& linkPath);
  void climbUp(std::optional<ForeignLinkTarget>& below) const;
  Reached followToEntry(const Place& at, const FileHandle& link, uid_t linkOwner);
  std::vector<PathName> linkText(const FileHandle& link);
  void checkLink(uid_t linkOwner, uid_t targetOwner, const char* target) const;
  struct stat statOf(int fd) const;
  CheckedEntry openForReading(Reached reached);
  [[noreturn]] void fail(int errorNumber) const;
  [[noreturn]] void failDirectory(const std::string& path, int errorNumber) const;

  FileSystem& files_;
  std::string refusal_;
  std::string directoryFailure_;
  std::optional<std::string> shownDirectory_;
  int linksFollowed_ = 0;
};

}  // namespace tallyboard
