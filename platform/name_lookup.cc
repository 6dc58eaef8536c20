/*
 * Finds a directory entry by name, first exactly, then ignoring the case of ASCII letters.
 * findEntry tries one stat for the exact name and lists the directory only when that finds
 * nothing, looking the name up under the same capitals key that listEntriesByCapitals stores.
 * Errors that do not mean "no such entry" leave as a Failure.
 */
#include "platform/name_lookup.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "platform/failure.h"

namespace tallyboard {
namespace {

// Errors that only mean there is nothing to be found.
bool meansNoEntry(int error) { return error == -ENOENT || error == -ENOTDIR || error == -EACCES; }

}  // namespace

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string inCapitals(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

std::string inSmallLetters(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

EntriesByCapitals listEntriesByCapitals(FileSystem& files, int directoryFd,
                                        const std::string& failureContext) {
  std::vector<std::string> names;
  int result = files.listDirectory(directoryFd, &names);
  if (meansNoEntry(result)) return {};
  if (result < 0) throw Failure(describeError(failureContext, -result));
  EntriesByCapitals entries;
  entries.reserve(names.size());
  for (std::string& name : names) {
    // try_emplace copies the name, so it is still whole for the comparison and the move.
    // "today.Ans" and "TODAY.ANS" share one key, and the smaller, "TODAY.ANS", wins whichever is
    // listed first.
    auto [entry, isNew] = entries.try_emplace(inCapitals(name), name);
    if (!isNew && name < entry->second) entry->second = std::move(name);
  }
  return entries;
}

std::optional<std::string> findEntry(FileSystem& files, int directoryFd, const std::string& name,
                                     const std::string& failureContext) {
  struct stat info {};
  // Not following links lets a dangling symbolic link count as an entry.
  int result = files.statAt(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW);
  if (result == 0) return name;
  // Ends the search before meansNoEntry, which includes EACCES, would let it go on to the listing.
  if (result == -EACCES) return std::nullopt;
  if (!meansNoEntry(result)) throw Failure(describeError(failureContext, -result));
  EntriesByCapitals entries = listEntriesByCapitals(files, directoryFd, failureContext);
  auto entry = entries.find(inCapitals(name));
  if (entry == entries.end()) return std::nullopt;
  return entry->second;
}

}  // namespace tallyboard
