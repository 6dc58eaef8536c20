#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tallyboard {

// Where a checked walk led: the directory that holds the entry, open for
// reading, and the entry's name there. Everything done after the walk goes
// through `directory`, so a link swapped in after the check changes nothing.
struct CheckedEntry {
  FileHandle directory;
  struct stat directoryInfo {};
  std::string name;
  std::optional<struct stat> info;  // none for a file still to be made
  std::string path;                 // the directory's path as the walk found it, for messages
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
// of user V.". A directory that cannot be reached: Failure
// "<directoryFailure> <path>: <reason>.", any other error "<refusal>: <reason>.".
class CheckedWalk {
 public:
  CheckedWalk(FileSystem& files, std::string refusal, std::string directoryFailure);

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
  };
  struct Reached {
    Place directory;
    std::string name;
    std::optional<struct stat> info;
  };

  Place start(bool absolute, const std::string& path);
  Place copyOf(int directoryFd, const std::string& path);
  Place through(Place from, const std::vector<PathName>& names);
  Reached within(Place directory, const PathName& name);
  Place followToDirectory(const Place& at, const FileHandle& link, uid_t linkOwner);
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
  int linksFollowed_ = 0;
};

}  // namespace tallyboard
