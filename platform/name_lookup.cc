/*
 * Finds a directory entry by name, first as spelled and then with ASCII case ignored. The
 * directory is listed only when the exact name is not there. Absence comes back as nullopt, while
 * other errors are thrown as a Failure that begins with the caller's context.
 */
#include "platform/name_lookup.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/failure.h"

namespace tallyboard {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Errors that only mean there is nothing to be found.
bool meansNoEntry(int error) { return error == -ENOENT || error == -ENOTDIR || error == -EACCES; }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes must match first, because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

std::optional<std::string> findEntryIgnoringCase(FileSystem& files, int directoryFd,
                                                 const std::string& name,
                                                 const std::string& failureContext) {
  std::vector<std::string> names;
  int result = files.listDirectory(directoryFd, &names);
  if (meansNoEntry(result)) return std::nullopt;
  if (result < 0) throw Failure(describeError(failureContext, -result));
  // The listing has no order; sorting makes the choice among several matches repeatable: LOG.TXT
  // wins over Log.txt.
  std::sort(names.begin(), names.end());
  for (const auto& candidate : names) {
    if (equalIgnoringCase(candidate, name)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::optional<std::string> findEntry(FileSystem& files, int directoryFd, const std::string& name,
                                     const std::string& failureContext) {
  struct stat info {};
  // The link itself is looked at, so one that leads nowhere still counts as found.
  int result = files.statAt(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW);
  if (result == 0) return name;
  // Without leave to search the directory no other spelling could be reached either, so no listing
  // is tried.
  if (result == -EACCES) return std::nullopt;
  if (!meansNoEntry(result)) throw Failure(describeError(failureContext, -result));
  return findEntryIgnoringCase(files, directoryFd, name, failureContext);
}

}  // namespace tallyboard
