#include "driver/program_driver.h"

#include <new>

#include "bulletin/bulletin_writer.h"
#include "console/pause.h"
#include "console/screen_layout.h"
#include "driver/bulletin_base.h"
#include "logscan/daily_log_scan.h"
#include "logscan/progress_banner.h"
#include "logscan/random_sequence.h"
#include "platform/failure.h"
#include "platform/printable.h"

namespace tallyboard {
namespace {

const std::string rule(76, '-');

void writeHeader(TextConsole& console) {
  console.clear();
  console.setColour(colour::darkGrey, colour::black);
  console.writeLine(rule);
  console.setColour(colour::lightMagenta, colour::black);
  console.writeLine(screenCreditText);
  console.setColour(colour::darkGrey, colour::black);
  console.writeLine(rule);
}

std::string dateTextOfRun(const RunRequest& request, Clock& clock) {
  CalendarDate day = dayOfRun(request, clock);
  std::string dateText = formatDateText(day);
  if (!hasDateText(day))
    throw Failure("The date " + dateText + " is outside the years 1900 to 2099.");
  return dateText;
}

void run(const RunRequest& request, Services& services) {
  const std::string dateText = dateTextOfRun(request, services.clock);
  TextConsole& console = services.console;
  writeHeader(console);
  // Shown before the log is opened, which may take a while on a busy disk.
  services.painter.paint(console);
  std::string bulletinBase = bulletinBaseFrom(request.baseWords);
  RandomSequence sequence;
  ProgressBanner banner(console, sequence);
  UsageTallies tallies = scanDailyLog(services.files, dateText, banner);
  banner.bringScreenUpToDate();
  writeBulletins(services.files, dateText, console, bulletinBase, tallies, services.errorOutput);
  services.painter.paint(console);
  pauseForKey(services.keyboard, services.ticker,
              [&] { services.painter.repaintIfResumed(console); });
  console.moveTo(screenLayout::statusRow, screenLayout::doneColumn);
  console.setColour(colour::yellow);
  console.writeLine("DONE!");
}

int trap(Services& services, const std::string& message, const std::string& detail) {
  services.console.setColour(colour::yellow, colour::blue);
  services.console.writeLine(printableText(message));
  std::string report = "tallyboard: " + message;
  if (!detail.empty()) report += " (" + detail + ")";
  services.errorOutput.write(printableText(report) + "\n");
  return exitFailed;
}

}  // namespace

CalendarDate dayOfRun(const RunRequest& request, Clock& clock) {
  switch (request.day) {
    case DayChoice::given:
      return request.givenDay;
    case DayChoice::yesterday:
      return dayBefore(clock.today());
    case DayChoice::today:
      break;
  }
  return clock.today();
}

int runProgram(const RunRequest& request, Services& services) {
  int status = exitDone;
  try {
    run(request, services);
  } catch (const Failure& failure) {
    status = trap(services, failure.what(), failure.detail());
  } catch (const std::bad_alloc&) {
    status = trap(services, "Out of memory.", "");
  } catch (const std::exception& unexpected) {
    status = trap(services, unexpected.what(), "");
  }
  services.painter.paintLast(services.console);
  return status;
}

}  // namespace tallyboard
