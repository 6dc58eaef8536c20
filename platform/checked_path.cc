/*
 * Resolves a path one name at a time, holding a descriptor for the place reached and following
 * symbolic links itself, so that a link's owner can be compared with the owner of what it leads
 * to. A directory is walked first, then single entries are looked up in it, and both end in a
 * directory descriptor opened for reading. A link's text is walked by the same steps, so links
 * within links recurse and share one count. Refusals and system errors leave as a thrown Failure.
 */
#include "platform/checked_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/name_lookup.h"

namespace tallyboard {
namespace {

// As many links as the kernel follows in one path (its ELOOP limit).
constexpr int maxLinksFollowed = 40;

// Leading, doubled and trailing separators leave empty names, so "a//b/" walks like "a/b".
bool isHere(const std::string& name) { return name.empty() || name == "."; }

// Root may write anywhere anyway, and a sysop setting the board up as root
// makes such links; any other user's link may lead only to what is theirs.
bool trusted(uid_t linkOwner) { return linkOwner == ::geteuid() || linkOwner == 0; }

}  // namespace

// Falls back to the number when the user has no entry, the lookup fails or the entry does not fit
// the buffer, so that a refusal can still tell whose link it was.
std::string userName(uid_t user) {
  passwd entry{};
  passwd* found = nullptr;
  char text[4096];
  if (::getpwuid_r(user, &entry, text, sizeof text, &found) == 0 && found) return found->pw_name;
  return std::to_string(user);
}

// Gives at least one name, even for an empty path. "/a" becomes "" and "a": the empty first name
// with more after it is how the link code tells an absolute target from a relative one.
std::vector<PathName> splitPath(const std::string& path, std::string_view separators,
                                bool anyCase) {
  std::vector<PathName> names(1, PathName{"", anyCase});
  for (char c : path) {
    if (separators.find(c) != std::string_view::npos) {
      names.push_back(PathName{"", anyCase});
    } else {
      names.back().name += c;
    }
  }
  return names;
}

CheckedWalk::CheckedWalk(FileSystem& files, std::string refusal, std::string directoryFailure)
    : files_(files), refusal_(std::move(refusal)), directoryFailure_(std::move(directoryFailure)) {}

CheckedEntry CheckedWalk::directory(const std::vector<PathName>& names, bool absolute) {
  Place reached = through(start(absolute, absolute ? "/" : ""), names);
  return openForReading({std::move(reached), ".", std::nullopt});
}

// Works on a fresh descriptor, as the lookup consumes its Place; the caller's directory stays open
// for further entries.
CheckedEntry CheckedWalk::entry(const CheckedEntry& directory, const PathName& name) {
  return openForReading(
      within(copyOf(directory.directory.fd(), directory.path, directory.below), name));
}

CheckedWalk::Place CheckedWalk::start(bool absolute, const std::string& path) {
  Place place{
      FileHandle(files_, files_.openAt(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY, 0)),
      path, std::nullopt};
  if (place.fd.fd() < 0) failDirectory(path, -place.fd.fd());
  return place;
}

CheckedWalk::Place CheckedWalk::copyOf(int directoryFd, const std::string& path,
                                       const std::optional<ForeignLinkTarget>& below) {
  Place place{FileHandle(files_, files_.openAt(directoryFd, ".", O_PATH | O_DIRECTORY, 0)), path,
              below};
  if (place.fd.fd() < 0) failDirectory(path, -place.fd.fd());
  return place;
}

CheckedWalk::Place CheckedWalk::through(Place from, const std::vector<PathName>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const PathName& part = names[i];
    if (isHere(part.name)) continue;
    const bool up = part.name == "..";
    // Counted on a copy: if the name turns out to be a link, the walk follows it from the
    // uncounted place. Past another user's link, "a/../.." goes from depth 0 to 1 and back to 0,
    // and the second ".." throws.
    std::optional<ForeignLinkTarget> below = from.below;
    if (up) {
      climbUp(below);
    } else if (below) {
      ++below->depth;
    }
    std::string name =
        part.anyCase && !up
            ? findEntry(files_, from.fd.fd(), part.name, refusal_).value_or(part.name)
            : part.name;
    std::string path = joinPath(from.path, name);
    FileHandle next(files_, files_.openAt(from.fd.fd(), name, O_PATH | O_NOFOLLOW, 0));
    if (next.fd() < 0) {
      // Named as given from here on: nothing of it exists to be matched.
      for (std::size_t rest = i + 1; rest < names.size(); ++rest)
        if (!isHere(names[rest].name)) path = joinPath(path, names[rest].name);
      failDirectory(path, -next.fd());
    }
    struct stat info = statOf(next.fd());
    if (S_ISLNK(info.st_mode)) {
      Place target = followToDirectory(from, next, info.st_uid, path);
      // Messages go on showing the path by the link's name, not by where it led.
      target.path = path;
      from = std::move(target);
      continue;
    }
    // Not a directory: the next step, or the open for reading, says so.
    from = Place{std::move(next), path, std::move(below)};
  }
  return from;
}

CheckedWalk::Reached CheckedWalk::within(Place directory, const PathName& part) {
  std::string name =
      part.anyCase ? findEntry(files_, directory.fd.fd(), part.name, refusal_).value_or(part.name)
                   : part.name;
  if (name == "..") {
    // Only the refusal at depth 0 matters here; the lowered depth is dropped with the copy.
    std::optional<ForeignLinkTarget> below = directory.below;
    climbUp(below);
  }
  FileHandle entry(
      files_, files_.openAt(directory.fd.fd(), isHere(name) ? "." : name, O_PATH | O_NOFOLLOW, 0));
  // A missing last name is no failure: the empty info tells the caller so, and the directory and
  // name say where it would be.
  if (entry.fd() == -ENOENT) return {std::move(directory), name, std::nullopt};
  if (entry.fd() < 0) fail(-entry.fd());
  struct stat info = statOf(entry.fd());
  if (!S_ISLNK(info.st_mode)) return {std::move(directory), name, info};
  return followToEntry(directory, entry, info.st_uid);
}

// The link's own descriptor is read, so its text is that of the very link
// whose owner was checked, whatever was swapped in since.
std::vector<PathName> CheckedWalk::linkText(const FileHandle& link) {
  // The 41st link fails, which also ends links that lead round in a circle.
  if (++linksFollowed_ > maxLinksFollowed) fail(ELOOP);
  std::string text;
  int result = files_.readLinkAt(link.fd(), "", &text);
  if (result < 0) fail(-result);
  return splitPath(text, "/", false);
}

CheckedWalk::Place CheckedWalk::followToDirectory(const Place& at, const FileHandle& link,
                                                  uid_t linkOwner, const std::string& linkPath) {
  std::vector<PathName> names = linkText(link);
  bool absolute = names.front().name.empty() && names.size() > 1;
  // A relative target starts in the directory that holds the link and keeps its limit on climbing;
  // an absolute one starts at the root without any.
  Place target =
      through(absolute ? start(true, "/") : copyOf(at.fd.fd(), at.path, at.below), names);
  checkLink(linkOwner, statOf(target.fd.fd()).st_uid, "a directory");
  if (!trusted(linkOwner)) target.below = ForeignLinkTarget{linkOwner, linkPath, 0};
  return target;
}

// The kernel takes a ".." to the parent of where the link led, which its
// maker chose: only from below that directory does it stay in the maker's
// own tree.
void CheckedWalk::climbUp(std::optional<ForeignLinkTarget>& below) const {
  if (!below) return;
  if (below->depth == 0)
    throw Failure(refusal_ + ": \"..\" climbs out of " + below->linkPath + ", a link of user " +
                  userName(below->linkOwner) + ".");
  --below->depth;
}

CheckedWalk::Reached CheckedWalk::followToEntry(const Place& at, const FileHandle& link,
                                                uid_t linkOwner) {
  std::vector<PathName> names = linkText(link);
  // Must be settled before the last name is taken off: "/log" splits into "" and "log", and the ""
  // left alone would pass for a relative path.
  bool absolute = names.front().name.empty() && names.size() > 1;
  PathName last = names.back();
  names.pop_back();
  Place directory =
      through(absolute ? start(true, "/") : copyOf(at.fd.fd(), at.path, at.below), names);
  Reached target = within(std::move(directory), last);
  if (target.info) {
    checkLink(linkOwner, target.info->st_uid,
              S_ISDIR(target.info->st_mode) ? "a directory" : "a file");
  } else {
    // A target that does not exist has no owner, so the directory it would be in answers for it.
    checkLink(linkOwner, statOf(target.directory.fd.fd()).st_uid, "a file in a directory");
  }
  return target;
}

void CheckedWalk::checkLink(uid_t linkOwner, uid_t targetOwner, const char* target) const {
  // Run as user 1000, a link of user 1001 may lead to a file of 1001 but not to one of 1000, while
  // links of 1000 or root pass whatever the target.
  if (trusted(linkOwner) || linkOwner == targetOwner) return;
  throw Failure(refusal_ + ": a link of user " + userName(linkOwner) + " to " + target +
                " of user " + userName(targetOwner) + ".");
}

struct stat CheckedWalk::statOf(int fd) const {
  struct stat info {};
  int result = files_.statAt(fd, "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
  if (result < 0) fail(-result);
  return info;
}

// O_PATH serves the walk; the lock and the flush after the renames need a
// descriptor the directory was opened for.
CheckedEntry CheckedWalk::openForReading(Reached reached) {
  // A place that is not a directory is found out here, as "." cannot be opened in it.
  CheckedEntry entry{
      FileHandle(files_, files_.openAt(reached.directory.fd.fd(), ".", O_RDONLY | O_DIRECTORY, 0)),
      {},
      std::move(reached.name),
      reached.info,
      reached.directory.path.empty() ? "." : reached.directory.path,
      std::move(reached.directory.below)};
  if (entry.directory.fd() < 0) failDirectory(entry.path, -entry.directory.fd());
  entry.directoryInfo = statOf(entry.directory.fd());
  return entry;
}

void CheckedWalk::fail(int errorNumber) const {
  throw Failure(describeError(refusal_, errorNumber));
}

void CheckedWalk::failDirectory(const std::string& path, int errorNumber) const {
  // fail() throws, so what follows runs only when there is a wording for directories.
  if (directoryFailure_.empty()) fail(errorNumber);
  const std::string& shown = shownDirectory_ ? *shownDirectory_ : path;
  throw Failure(
      describeError(directoryFailure_ + " " + (shown.empty() ? "." : shown), errorNumber));
}

}  // namespace tallyboard
