#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/failure.h"
#include "platform/signals.h"

namespace tallyboard {
namespace {

// Six random letters and digits almost never meet an existing name; a
// hundred misses mean something else is wrong.
constexpr int maxNameAttempts = 100;
// The same length for every bulletin: a bulletin name as long as the file
// system takes leaves room for its temporary.
constexpr std::string_view temporaryPrefix = ".tallyboard-";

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

// Where the file cannot be made because of the directory itself.
bool isDirectoryError(int errorNumber) {
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == ENOENT ||
         errorNumber == ENOTDIR || errorNumber == EROFS;
}

}  // namespace

ReplacementFile::ReplacementFile(FileSystem& files, CheckedEntry target, std::string name,
                                 std::string what)
    : files_(files),
      name_(std::move(name)),
      what_(std::move(what)),
      target_(std::move(target)),
      temporary_{files, -1, {}},
      file_(files, -1) {
  if (target_.info && S_ISDIR(target_.info->st_mode)) fail(EISDIR);
  // Renaming over a file needs only the directory's permission; a sysop who
  // made a bulletin read-only means it to stay as it is.
  if (target_.info) {
    int result = files_.effectiveAccessAt(target_.directory.fd(), target_.name, W_OK);
    if (result < 0) fail(-result);
  }
  createTemporary();
  if (target_.info) takeOverOwnership(*target_.info);
}

ReplacementFile::TemporaryName::~TemporaryName() {
  if (!renamed && !name.empty()) files.unlinkAt(directoryFd, name);
  signals::forgetTemporary(cleanupSlot);
}

void ReplacementFile::fail(int errorNumber) const {
  throw Failure(describeError("Cannot write " + what_ + name_, errorNumber));
}

// Not mkstemp: its file has mode 0600 where a new bulletin's mode is the
// umask's to decide, and every call here goes through the file system
// interface, so that a test can fail any one of them.
void ReplacementFile::createTemporary() {
  const int directory = target_.directory.fd();
  for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
    std::string candidate = std::string(temporaryPrefix) + randomSuffix();
    signals::SignalBlock block;
    // 0666 lets the umask decide a new file's mode, as for any new file.
    int fd = files_.openAt(directory, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd == -EEXIST) continue;
    if (fd < 0 && isDirectoryError(-fd))
      throw Failure(describeError("Cannot create a file in directory " + target_.path, -fd));
    if (fd < 0) fail(-fd);
    file_.reset(fd);
    temporary_.directoryFd = directory;
    temporary_.name = candidate;
    temporary_.cleanupSlot = signals::rememberTemporary(directory, candidate);
    return;
  }
  fail(EEXIST);
}

// Only the permission bits: a bulletin that was a hard link to a set-user-ID
// program must not come out as one that this run, maybe root's, owns.
void ReplacementFile::takeOverOwnership(const struct stat& old) {
  // Not every process may give a file away; keep what it may keep.
  if (files_.fchown(file_.fd(), old.st_uid, old.st_gid) < 0) {
    files_.fchown(file_.fd(), static_cast<uid_t>(-1), old.st_gid);
  }
  int result = files_.fchmod(file_.fd(), old.st_mode & 0777);
  if (result < 0) fail(-result);
}

nlink_t ReplacementFile::links() const { return target_.info ? target_.info->st_nlink : 0; }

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
  const int directory = target_.directory.fd();
  int result = files_.renameAt(directory, temporary_.name, directory, target_.name);
  if (result < 0) fail(-result);
  temporary_.renamed = true;
}

void flushRenames(FileSystem& files, std::initializer_list<const ReplacementFile*> done) {
  std::vector<const CheckedEntry*> flushed;
  for (const ReplacementFile* file : done) {
    const CheckedEntry& target = file->target_;
    bool seen = false;
    for (const CheckedEntry* other : flushed)
      seen = seen || (other->directoryInfo.st_dev == target.directoryInfo.st_dev &&
                      other->directoryInfo.st_ino == target.directoryInfo.st_ino);
    if (seen) continue;
    int result = files.fsync(target.directory.fd());
    if (result < 0) throw Failure(describeError("Cannot flush directory " + target.path, -result));
    flushed.push_back(&target);
  }
}

}  // namespace tallyboard
