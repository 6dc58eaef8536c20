#include "bulletin/bulletin_names.h"

#include <vector>

#include "platform/failure.h"
#include "platform/name_lookup.h"

namespace tallyboard {
namespace {

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string matchedDirectory(FileSystem& files, const std::vector<std::string>& parts,
                             const std::string& failureContext) {
  bool absolute = parts.size() > 1 && parts.front().empty();
  std::string directory = absolute ? "/" : "";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) continue;
    std::string matched = part == "." || part == ".."
                              ? part
                              : findEntry(files, directory, part, failureContext).value_or(part);
    directory = joinPath(directory, matched);
  }
  return directory;
}

std::string matchedBulletin(FileSystem& files, const std::string& directory,
                            const std::string& name) {
  auto matched =
      findEntry(files, directory, name, "Cannot write bulletin " + joinPath(directory, name));
  return joinPath(directory, matched.value_or(name));
}

}  // namespace

BulletinTargets locateBulletins(FileSystem& files, const std::string& bulletinBase) {
  auto parts = splitPath(bulletinBase);
  if (bulletinBase.empty()) throw Failure("No bulletin name given.");
  if (parts.back().empty())
    throw Failure("No bulletin name after the directory " + bulletinBase + ".");
  std::string directory =
      matchedDirectory(files, parts, "Cannot write bulletin " + bulletinBase + ".ANS");
  const std::string& name = parts.back();
  return {directory.empty() ? "." : directory, matchedBulletin(files, directory, name + ".ANS"),
          matchedBulletin(files, directory, name + ".ASC")};
}

}  // namespace tallyboard
