#include "platform/name_lookup.h"

#include <algorithm>
#include <vector>

namespace tallyboard {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string parentDirectory(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> findEntryIgnoringCase(FileSystem& files, const std::string& directory,
                                                 const std::string& name) {
  std::vector<std::string> names;
  if (files.listDirectory(directory.empty() ? "." : directory, &names) < 0) return std::nullopt;
  std::sort(names.begin(), names.end());
  for (const auto& candidate : names) {
    if (equalIgnoringCase(candidate, name)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> findEntry(FileSystem& files, const std::string& directory,
                                     const std::string& name) {
  struct stat info {};
  if (files.lstat(joinPath(directory, name), &info) == 0) return name;
  return findEntryIgnoringCase(files, directory, name);
}

}  // namespace tallyboard
