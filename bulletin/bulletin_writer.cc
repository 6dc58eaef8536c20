#include "bulletin/bulletin_writer.h"

#include "bulletin/bulletin_names.h"
#include "console/screen_layout.h"
#include "platform/directory_lock.h"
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

// The rename gives the bulletin's name a new file; other hard links keep
// the old one, which a caller would go on seeing under them.
void noteOtherLinks(const BulletinOutputs& outputs, const ReplacementFile& file) {
  if (file.links() < 2) return;
  outputs.errorOutput.write("tallyboard: " + printableText(file.name()) + " has " +
                            std::to_string(file.links()) +
                            " links; its other names keep the old bulletin (a symbolic link "
                            "keeps up)\n");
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
  if (lock.waitedNs() > nsPerSecond) {
    outputs.errorOutput.write("tallyboard: waited " +
                              std::to_string(lock.waitedNs() / nsPerSecond) +
                              " s for another run writing bulletins in " + directory + "\n");
  }
  ReplacementFile colour(files, followBulletin(files, targets, targets.colourName, targets.colour),
                         targets.colour);
  ReplacementFile plain(files, followBulletin(files, targets, targets.plainName, targets.plain),
                        targets.plain);
  for (const ReplacementFile* file : {&colour, &plain}) noteOtherLinks(outputs, *file);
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

}  // namespace tallyboard
