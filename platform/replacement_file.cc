#include "platform/replacement_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/failure.h"
#include "platform/name_lookup.h"
#include "platform/signals.h"

namespace tallyboard {
namespace {

// As many links as the kernel follows in one path (its ELOOP limit).
constexpr int maxLinksFollowed = 40;
// Six random letters and digits almost never meet an existing name; a
// hundred misses mean something else is wrong.
constexpr int maxNameAttempts = 100;

std::string randomSuffix() {
  static std::uint64_t state = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
  }();
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    suffix += letters[(state >> 33) % (sizeof letters - 1)];
  }
  return suffix;
}

std::string userName(uid_t user) {
  passwd entry{};
  passwd* found = nullptr;
  char text[4096];
  if (::getpwuid_r(user, &entry, text, sizeof text, &found) == 0 && found) return found->pw_name;
  return std::to_string(user);
}

// Where the file cannot be made because of the directory itself.
bool isDirectoryError(int errorNumber) {
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == ENOENT ||
         errorNumber == ENOTDIR || errorNumber == EROFS;
}

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReplacementFile::ReplacementFile(FileSystem& files, const std::string& target,
                                 std::string shownName)
    : files_(files),
      shownName_(std::move(shownName)),
      target_(followLinks(target)),
      temporary_{files, {}},
      file_(files, -1) {
  struct stat old {};
  int result = files_.stat(target_, &old);
  if (result < 0 && result != -ENOENT) fail(-result);
  bool replacing = result == 0;
  if (replacing && S_ISDIR(old.st_mode)) fail(EISDIR);
  // Renaming over a file needs only the directory's permission; a sysop who
  // made a bulletin read-only means it to stay as it is.
  if (replacing) {
    result = files_.effectiveAccess(target_, W_OK);
    if (result < 0) fail(-result);
  }
  createTemporary();
  if (replacing) takeOverOwnership(old);
}

ReplacementFile::TemporaryName::~TemporaryName() {
  if (!renamed && !path.empty()) files.unlink(path);
  signals::forgetTemporary(cleanupSlot);
}

std::string ReplacementFile::followLinks(std::string path) const {
  std::vector<uid_t> linkOwners;
  for (int hop = 0; hop < maxLinksFollowed; ++hop) {
    struct stat info {};
    int result = files_.lstat(path, &info);
    if (result == -ENOENT) break;
    if (result < 0) fail(-result);
    if (!S_ISLNK(info.st_mode)) break;
    linkOwners.push_back(info.st_uid);
    std::string target;
    result = files_.readlink(path, &target);
    if (result < 0) fail(-result);
    if (target.empty()) fail(ENOENT);
    path = target.front() == '/' ? target : joinPath(parentDirectory(path), target);
    if (hop + 1 == maxLinksFollowed) fail(ELOOP);
  }
  checkLinkOwners(linkOwners, path);
  return path;
}

// Whoever may make a link beside the bulletins must not aim this run, which
// may be root's, at a file of somebody else: a link is followed only when
// this user made it or its maker owns what it leads to (or, for a file
// still to be made, the directory it would be made in).
void ReplacementFile::checkLinkOwners(const std::vector<uid_t>& linkOwners,
                                      const std::string& finalPath) const {
  const uid_t runningUser = ::geteuid();
  bool foreignLink = std::any_of(linkOwners.begin(), linkOwners.end(),
                                 [&](uid_t owner) { return owner != runningUser; });
  if (!foreignLink) return;
  struct stat info {};
  int result = files_.stat(finalPath, &info);
  if (result == -ENOENT) result = files_.stat(parentDirectory(finalPath), &info);
  if (result < 0) fail(-result);
  for (uid_t owner : linkOwners) {
    if (owner == runningUser || owner == info.st_uid) continue;
    throw Failure("Cannot write bulletin " + shownName_ + ": a link of user " + userName(owner) +
                  " to a file of user " + userName(info.st_uid) + ".");
  }
}

void ReplacementFile::fail(int errorNumber) const {
  throw Failure(describeError("Cannot write bulletin " + shownName_, errorNumber));
}

// Not mkstemp: its file has mode 0600 where a new bulletin's mode is the
// umask's to decide, and every call here goes through the file system
// interface, so that a test can fail any one of them.
void ReplacementFile::createTemporary() {
  std::string directory = parentDirectory(target_);
  std::string prefix = "." + baseName(target_) + ".";
  for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
    std::string candidate = joinPath(directory, prefix + randomSuffix());
    signals::SignalBlock block;
    // 0666 lets the umask decide a new file's mode, as for any new file.
    int fd = files_.open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd == -EEXIST) continue;
    if (fd < 0 && isDirectoryError(-fd))
      throw Failure(describeError("Cannot create a file in directory " + directory, -fd));
    if (fd < 0) fail(-fd);
    file_.reset(fd);
    temporary_.path = candidate;
    temporary_.cleanupSlot = signals::rememberTemporary(AT_FDCWD, candidate);
    return;
  }
  fail(EEXIST);
}

void ReplacementFile::takeOverOwnership(const struct stat& old) {
  // Not every process may give a file away; keep what it may keep.
  if (files_.fchown(file_.fd(), old.st_uid, old.st_gid) < 0) {
    files_.fchown(file_.fd(), static_cast<uid_t>(-1), old.st_gid);
  }
  int result = files_.fchmod(file_.fd(), old.st_mode & 07777);
  if (result < 0) fail(-result);
}

void ReplacementFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = files_.write(file_.fd(), bytes.data(), bytes.size());
    if (written < 0) fail(static_cast<int>(-written));
    if (written == 0) fail(EIO);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void ReplacementFile::finish() {
  int result = files_.fsync(file_.fd());
  if (result < 0) fail(-result);
  result = file_.close();
  if (result < 0) fail(-result);
}

void ReplacementFile::commit() {
  int result = files_.rename(temporary_.path, target_);
  if (result < 0) fail(-result);
  temporary_.renamed = true;
}

}  // namespace tallyboard
