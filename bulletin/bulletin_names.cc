/*
 * Splits a typed base name into a directory and two file names, opens the directory by a checked
 * walk, and matches the .ANS and .ASC names to entries that exist there. Matching and following
 * are separate steps: locateBulletins leaves a bulletin's own link unresolved, and followBulletin
 * later starts a new walk from the directory entry that the targets already hold.
 */
#include "bulletin/bulletin_names.h"

#include <vector>

#include "platform/failure.h"
#include "platform/name_lookup.h"

namespace tallyboard {
namespace {

constexpr const char* directoryFailure = "Cannot create a file in directory";

std::string refusalFor(const std::string& shownName) {
  return "Cannot write bulletin " + shownName;
}

std::string matchedBulletin(FileSystem& files, const CheckedEntry& directory,
                            const std::string& name, const std::string& shownName) {
  return findEntry(files, directory.directory.fd(), name, refusalFor(shownName)).value_or(name);
}

}  // namespace

BulletinTargets locateBulletins(FileSystem& files, const std::string& bulletinBase) {
  auto parts = splitPath(bulletinBase, "/\\", true);
  if (bulletinBase.empty()) throw Failure("No bulletin name given.");
  if (parts.back().name.empty())
    throw Failure("No bulletin name after the directory " + bulletinBase + ".");
  const bool absolute = parts.size() > 1 && parts.front().name.empty();
  const std::string name = inCapitals(parts.back().name);
  parts.pop_back();
  // Cutting by the length of the name in capitals works because inCapitals changes letters but not
  // the length: of "gf/today", 8 bytes less 5 leave "gf/", so a refusal shows the directory as
  // typed and the bulletin in capitals, gf/TODAY.ANS.
  const std::string typedDirectory = bulletinBase.substr(0, bulletinBase.size() - name.size());
  CheckedWalk walk(files, refusalFor(typedDirectory + name + ".ANS"), directoryFailure);
  BulletinTargets targets{walk.directory(parts, absolute), {}, {}, {}, {}};
  const std::string& directory = targets.directory.path;
  targets.colourName =
      matchedBulletin(files, targets.directory, name + ".ANS", joinPath(directory, name + ".ANS"));
  targets.plainName =
      matchedBulletin(files, targets.directory, name + ".ASC", joinPath(directory, name + ".ASC"));
  targets.colour = joinPath(directory, targets.colourName);
  targets.plain = joinPath(directory, targets.plainName);
  return targets;
}

CheckedEntry followBulletin(FileSystem& files, const BulletinTargets& targets,
                            const std::string& name, const std::string& shownName) {
  CheckedWalk walk(files, refusalFor(shownName), directoryFailure);
  return walk.entry(targets.directory, PathName{name, false});
}

}  // namespace tallyboard
