#include "bulletin/bulletin_writer.h"

#include "bulletin/bulletin_names.h"
#include "bulletin/usage_chart.h"
#include "console/screen_layout.h"
#include "platform/directory_lock.h"
#include "platform/printable.h"
#include "platform/replacement_file.h"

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

void showStatus(TextConsole& console, int column, std::string_view status) {
  console.setColour(colour::yellow, colour::black);
  console.moveTo(screenLayout::statusRow, column);
  console.write(status);
}

}  // namespace

void writeBulletins(FileSystem& files, const std::string& dateText, TextConsole& console,
                    const std::string& bulletinBase, const UsageTallies& tallies,
                    ByteSink& errorOutput) {
  writeBulletins(
      files, console, bulletinBase,
      [&](ChartVariant variant) { return chartLines(tallies, dateText, variant); }, errorOutput);
}

void writeBulletins(FileSystem& files, TextConsole& console, const std::string& bulletinBase,
                    const BulletinLines& linesOf, ByteSink& errorOutput) {
  BulletinTargets targets = locateBulletins(files, bulletinBase);
  // The nightly event and a sysop by hand may write the same pair at once:
  // held until both are renamed, so that a pair is always of one run.
  DirectoryLock lock(files, targets.directory);
  if (lock.waitedNs() > 1000000000) {
    errorOutput.write("tallyboard: waited " + std::to_string(lock.waitedNs() / 1000000000) +
                      " s for another run writing bulletins in " +
                      printableText(targets.directory) + "\n");
  }
  ReplacementFile colour(files, targets.colour, targets.colour);
  ReplacementFile plain(files, targets.plain, targets.plain);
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
}

}  // namespace tallyboard
