#include "driver/program_driver.h"

#include <new>

#include "bulletin/bulletin_writer.h"
#include "bulletin/history_table.h"
#include "bulletin/usage_chart.h"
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

const std::string rule(screenLayout::headerRuleLength, '-');

void writeHeader(TextConsole& console) {
  console.clear();
  console.setColour(colour::darkGrey, colour::black);
  console.writeLine(rule);
  console.setColour(colour::lightMagenta, colour::black);
  console.writeLine(screenCreditText);
  console.setColour(colour::darkGrey, colour::black);
  console.writeLine(rule);
}

CalendarDate daysBefore(CalendarDate day, int count) {
  for (int i = 0; i < count; ++i) day = dayBefore(day);
  return day;
}

// A table shows no day whose log cannot be read as if it were counted.
void requireEveryLogRead(const std::vector<DayOfHistory>& days) {
  for (const DayOfHistory& day : days) {
    if (!day.unreadable.empty()) throw Failure(day.unreadable);
  }
}

BulletinLines scanForBulletin(const RunRequest& request, const CalendarDate& day,
                              Services& services, ProgressBanner& banner) {
  switch (request.output) {
    case Output::tableOfDays: {
      auto days = scanDays(services.files, daysBefore(day, request.days - 1), day, banner);
      requireEveryLogRead(days);
      return [days](ChartVariant variant) { return historyLines(days, variant); };
    }
    case Output::dayChart:
      break;
  }
  UsageTallies tallies = scanDailyLog(services.files, day, banner);
  return [tallies, day](ChartVariant variant) { return chartLines(tallies, day, variant); };
}

void run(const RunRequest& request, Services& services) {
  const CalendarDate day = dayOfRun(request, services.clock);
  requireDateText(day);
  TextConsole& console = services.console;
  writeHeader(console);
  // Shown before the log is opened, which may take a while on a busy disk.
  services.painter.paint(console);
  std::string bulletinBase = bulletinBaseFrom(request.baseWords);
  RandomSequence sequence;
  ProgressBanner banner(console, sequence);
  BulletinLines bulletin = scanForBulletin(request, day, services, banner);
  banner.bringScreenUpToDate();
  BulletinOutputs outputs{services.files, console, services.ticker, services.errorOutput,
                          [&] { services.painter.paint(console); }};
  writeBulletins(outputs, bulletinBase, bulletin);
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
  if (services.errorOutputIsTheScreen && !detail.empty())
    services.console.writeLine(printableText(detail));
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
