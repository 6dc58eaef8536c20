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

void requireDateText(const CalendarDate& day) {
  if (!hasDateText(day))
    throw Failure("The date " + formatDateText(day) + " is outside the years 1900 to 2099.");
}

// The days that end with `lastDay`, oldest first, each with its log's
// tallies, the banners going on from one log to the next.
std::vector<DayOfHistory> scanHistory(FileSystem& files, CalendarDate lastDay, int days,
                                      ProgressBanner& banner) {
  std::vector<DayOfHistory> history(static_cast<std::size_t>(days));
  for (auto day = history.rbegin(); day != history.rend(); ++day) {
    day->date = lastDay;
    requireDateText(lastDay);
    lastDay = dayBefore(lastDay);
  }
  bool anyLog = false;
  for (DayOfHistory& day : history) {
    day.tallies = scanDailyLogIfAny(files, formatDateText(day.date), banner);
    anyLog = anyLog || day.tallies.has_value();
  }
  if (!anyLog) {
    std::string first = dailyLogName(formatDateText(history.front().date));
    std::string last = dailyLogName(formatDateText(history.back().date));
    throw noLogFailure(files, days == 1 ? first : "log from " + first + " to " + last);
  }
  return history;
}

// The day's chart, or with --days the table of the days that end with it.
BulletinLines scanForBulletin(const RunRequest& request, const CalendarDate& day,
                              Services& services, ProgressBanner& banner) {
  if (request.days > 0) {
    auto history = scanHistory(services.files, day, request.days, banner);
    return [history](ChartVariant variant) { return historyLines(history, variant); };
  }
  const std::string dateText = formatDateText(day);
  UsageTallies tallies = scanDailyLog(services.files, dateText, banner);
  return
      [tallies, dateText](ChartVariant variant) { return chartLines(tallies, dateText, variant); };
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
