#include "driver/program_driver.h"

#include <new>

#include "bulletin/bulletin_writer.h"
#include "console/pause.h"
#include "driver/bulletin_base.h"
#include "logscan/daily_log_scan.h"
#include "logscan/random_sequence.h"
#include "platform/failure.h"
#include "platform/printable.h"

namespace tallyboard {
namespace {

const std::string rule(76, '-');

void writeHeader(TextConsole& console) {
  console.clear();
  console.setColour(8, 0);
  console.writeLine(rule);
  console.setColour(13, 0);
  console.writeLine(screenCreditText);
  console.setColour(8, 0);
  console.writeLine(rule);
}

void run(const std::vector<std::string>& arguments, Services& services) {
  TextConsole& console = services.console;
  writeHeader(console);
  // Shown before the log is opened, which may take a while on a busy disk.
  services.painter.paint(console);
  std::string bulletinBase = bulletinBaseFrom(arguments);
  RandomSequence sequence;
  ProgressBanner banner(console, sequence);
  UsageTallies tallies = scanDailyLog(services.files, services.clock, banner);
  writeBulletins(services.files, services.clock, console, bulletinBase, tallies);
  services.painter.paint(console);
  pauseForKey(services.keyboard, services.ticker);
  console.moveTo(23, 60);
  console.setColour(14);
  console.writeLine("DONE!");
}

int trap(Services& services, const std::string& message) {
  services.console.setColour(14, 1);
  services.console.writeLine(printableText(message));
  return exitFailed;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, Services& services) {
  int status = exitDone;
  try {
    run(arguments, services);
  } catch (const Failure& failure) {
    status = trap(services, failure.what());
  } catch (const std::bad_alloc&) {
    status = trap(services, "Out of memory.");
  }
  services.painter.paint(services.console);
  return status;
}

}  // namespace tallyboard
