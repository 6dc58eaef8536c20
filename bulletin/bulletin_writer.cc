#include "bulletin/bulletin_writer.h"

#include "bulletin/bulletin_names.h"
#include "console/screen_layout.h"
#include "platform/directory_lock.h"
#include "platform/failure.h"
#include "platform/name_lookup.h"
#include "platform/printable.h"
#include "platform/replacement_file.h"
#include "platform/ticker.h"

namespace tallyboard {
namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view bulletinLeadLine = "\x01L";

std::string bulletinText(const BulletinLines& linesOf, ChartVariant variant) {
  std::string text;
  for (const auto& line : linesOf(variant)) {
    text += line;
    text += lineEnd;
  }
  return text;
}

void showStatus(TextConsole& console, int column, const std::string& status) {
  console.setColour(colour::yellow, colour::black);
  console.moveTo(screenLayout::statusRow, column);
  console.write(status);
}

void showLockWait(const BulletinOutputs& outputs, const std::string& directory,
                  std::int64_t waitedNs) {
  std::string status = "WAITING " + std::to_string(waitedNs / nsPerSecond) +
                       " S FOR ANOTHER RUN WRITING BULLETINS IN " + directory;
  showStatus(outputs.console, 1, status.substr(0, screenColumns - 1));
  outputs.showScreen();
}

void clearStatusRow(TextConsole& console) {
  showStatus(console, 1, std::string(screenColumns - 1, ' '));
}

// The rename gives the file's name a new file; other hard links keep the
// old one, which a reader would go on seeing under them.
void noteOtherLinks(ByteSink& errorOutput, const ReplacementFile& file, std::string_view what) {
  if (file.links() < 2) return;
  errorOutput.write("tallyboard: " + printableText(file.name()) + " has " +
                    std::to_string(file.links()) + " links; its other names keep the old " +
                    std::string(what) + " (a symbolic link keeps up)\n");
}

// `writing` says what the other run was doing, such as "writing in /tmp".
void noteLongWait(ByteSink& errorOutput, const DirectoryLock& lock, const std::string& writing) {
  if (lock.waitedNs() <= nsPerSecond) return;
  errorOutput.write("tallyboard: waited " + std::to_string(lock.waitedNs() / nsPerSecond) +
                    " s for another run " + writing + "\n");
}

}  // namespace

void writeBulletins(const BulletinOutputs& outputs, const std::string& bulletinBase,
                    const BulletinLines& linesOf) {
  FileSystem& files = outputs.files;
  TextConsole& console = outputs.console;
  BulletinTargets targets = locateBulletins(files, bulletinBase);
  const std::string directory = printableText(targets.directory.path);
  // The nightly event and a sysop by hand may write the same pair at once:
  // held until both are renamed, so that a pair is always of one run.
  DirectoryLock lock(files, targets.directory.directory.fd(), directory, outputs.ticker,
                     [&](std::int64_t waitedNs) { showLockWait(outputs, directory, waitedNs); });
  if (lock.waitedNs() > 0) clearStatusRow(console);
  noteLongWait(outputs.errorOutput, lock, "writing bulletins in " + directory);
  ReplacementFile colour(files, followBulletin(files, targets, targets.colourName, targets.colour),
                         targets.colour);
  ReplacementFile plain(files, followBulletin(files, targets, targets.plainName, targets.plain),
                        targets.plain);
  for (const ReplacementFile* file : {&colour, &plain})
    noteOtherLinks(outputs.errorOutput, *file, "bulletin");
  const std::string leadLine = std::string(bulletinLeadLine) + std::string(lineEnd);
  colour.write(leadLine);
  plain.write(leadLine);
  showStatus(console, screenLayout::colourStatusColumn, "WRITING ANSI BULLETIN         ");
  colour.write(bulletinText(linesOf, ChartVariant::colour));
  showStatus(console, screenLayout::plainStatusColumn, "WRITING ASCII BULLETIN     ");
  // The second status ends its line: the cursor waits on row 24, where a
  // failure's message would land.
  console.writeLine("");
  plain.write(bulletinText(linesOf, ChartVariant::plain));
  colour.finish();
  plain.finish();
  colour.commit();
  plain.commit();
  flushRenames(files, {&colour, &plain});
}

void writeDocument(const DocumentOutputs& outputs, const std::string& path,
                   const std::string& document) {
  FileSystem& files = outputs.files;
  auto parts = splitPath(path, "/", false);
  if (parts.back().name.empty()) throw Failure("No file name after the directory " + path + ".");
  // Only "/" itself would be one empty name, and it has no file name.
  const bool absolute = parts.front().name.empty();
  const PathName name = parts.back();
  parts.pop_back();
  CheckedWalk walk(files, "Cannot write " + path, "Cannot create a file in directory");
  CheckedEntry directory = walk.directory(parts, absolute);
  const std::string shownDirectory = printableText(directory.path);
  DirectoryLock lock(files, directory.directory.fd(), shownDirectory, outputs.ticker,
                     [](std::int64_t) {});
  noteLongWait(outputs.errorOutput, lock, "writing in " + shownDirectory);
  CheckedEntry target = walk.entry(directory, name);
  const std::string shownName = joinPath(target.path, target.name);
  ReplacementFile file(files, std::move(target), shownName, "");
  noteOtherLinks(outputs.errorOutput, file, "document");
  file.write(document);
  file.finish();
  file.commit();
  flushRenames(files, {&file});
}

}  // namespace tallyboard
