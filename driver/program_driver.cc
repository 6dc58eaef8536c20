#include "driver/program_driver.h"

#include <new>

#include "bulletin/bulletin_writer.h"
#include "bulletin/count_documents.h"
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

// Fills rows 1 to 3 and leaves the cursor on row 4, where the message of a run that fails before
// writing more appears.
void writeHeader(TextConsole& console) {
  console.clear();
  console.setColour(colour::darkGrey, colour::black);
  console.writeLine(rule);
  console.setColour(colour::lightMagenta, colour::black);
  console.writeLine(screenCreditText);
  console.setColour(colour::darkGrey, colour::black);
  console.writeLine(rule);
}

using ScanOfDays = std::vector<DayOfHistory> (*)(FileSystem&, const std::string&,
                                                 const CalendarDate&, const CalendarDate&,
                                                 ScanProgress&);

struct CountedRun {
  CountedPeriods counted;
  bool runDayLogRead;
};

// The periods of the table asked for, or the run's day alone, each with
// what the logs of its days held, the progress going on from log to log.
CountedRun countLogs(const RunRequest& request, const RunDay& day, FileSystem& files,
                     ScanProgress& progress, ScanOfDays scan = scanDays) {
  const bool isTable = request.table != nullptr;
  const PeriodKind& kind = isTable ? *request.table : dayKind;
  auto periods = periodsEndingWith(kind, day.date, isTable ? request.periods : 1);
  auto days = scan(files, request.logDirectory, periods.front().first, day.date, progress);
  CountedRun run{countPeriods(kind, periods, days, day.clock.date),
                 days.back().tallies.has_value()};
  run.counted.isTable = isTable;
  if (request.top > 0) run.counted.busiest = busiestDays(days, request.top, day.clock.date);
  return run;
}

// A log that cannot be read and a run that goes on all the same: the
// operator learns which log, why, and what `becameOfIt`.
void reportUnreadable(const CountedPeriod& period, const char* becameOfIt, ByteSink& errorOutput) {
  for (std::string reason : period.unreadable) {
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    errorOutput.write(printableText("tallyboard: " + reason + "; " + becameOfIt) + "\n");
  }
}

// A table shows "?" for a log that cannot be read and is written all the
// same.
void reportUnreadableLogs(const CountedPeriods& counted, ByteSink& errorOutput) {
  for (const CountedPeriod& period : counted.periods)
    reportUnreadable(period, "its row shows ?", errorOutput);
}

// The scan's progress as `shown` shows it, and its notes on the error
// output, which holds them below the picture where it is the screen.
class ProgressWithNotes : public ScanProgress {
 public:
  ProgressWithNotes(ScanProgress& shown, ByteSink& errorOutput)
      : shown_(shown), errorOutput_(errorOutput) {}
  void linesScanned(std::uint64_t count) override { shown_.linesScanned(count); }
  void beforeRead() override { shown_.beforeRead(); }
  void waitingForLog() override { shown_.waitingForLog(); }
  void note(const std::string& text) override {
    errorOutput_.write(printableText("tallyboard: " + text) + "\n");
  }

 private:
  ScanProgress& shown_;
  ByteSink& errorOutput_;
};

// What the bulletins will hold; for a table also its periods, whose
// unreadable logs are told only once the table stands.
struct ScannedBulletin {
  BulletinLines lines;
  CountedPeriods table;
};

ScannedBulletin scanForBulletin(const RunRequest& request, const RunDay& day, Services& services,
                                ProgressBanner& banner) {
  ProgressWithNotes progress(banner, services.errorOutput);
  if (request.table != nullptr) {
    CountedPeriods counted = countLogs(request, day, services.files, progress).counted;
    return {[counted](ChartVariant variant) { return historyLines(counted, variant); }, counted};
  }
  UsageTallies tallies = scanDailyLog(services.files, request.logDirectory, day.date, progress);
  const CalendarDate date = day.date;
  return {[tallies, date](ChartVariant variant) { return chartLines(tallies, date, variant); }, {}};
}

// Other programs would take a gap for a quiet day: a log that cannot be
// read fails the run instead.
void requireEveryLogRead(const CountedPeriods& counted) {
  for (const CountedPeriod& period : counted.periods) {
    // Only the first reason of the first period that has one is told.
    if (!period.unreadable.empty()) throw Failure(period.unreadable.front());
  }
}

// A form that tells of them shows the period without them, or without
// any counts where no log of it was read.
void reportLogsLeftOut(const CountedPeriods& counted, ByteSink& errorOutput) {
  const CountedPeriod& shown = counted.periods.back();
  reportUnreadable(shown,
                   shown.tallies ? "the period's counts leave it out" : "the period has no counts",
                   errorOutput);
}

// The document is whole before its first byte is written.
void writeCounts(const RunRequest& request, DataServices& services) {
  const RunDay day = dayOfRun(request, services.clock);
  requireDateText(day.date);
  NoScanProgress noProgress;
  ProgressWithNotes notesOnly(noProgress, services.errorOutput);
  const bool tellsOfMissingLogs = request.form->tellsOfMissingLogs;
  CountedRun run = countLogs(request, day, services.files, notesOnly,
                             tellsOfMissingLogs ? scanDaysEvenWithoutLogs : scanDays);
  const CountedPeriods& counted = run.counted;
  // As the day's chart does, the counts of one day fail when its log
  // cannot be read.
  const bool marksUnreadableLogs = counted.isTable && !tellsOfMissingLogs &&
                                   (request.form->namesUnreadableLogs || request.form->isPage);
  if (!marksUnreadableLogs && !tellsOfMissingLogs) requireEveryLogRead(counted);
  const std::string document = request.form->write(
      {counted, {request.title, day.clock, programAndVersion()}, run.runDayLogRead});
  if (request.outputFile.empty())
    services.standardOutput.write(document);
  else
    writeDocument({services.files, services.ticker, services.errorOutput}, request.outputFile,
                  document);
  if (marksUnreadableLogs) reportUnreadableLogs(counted, services.errorOutput);
  if (tellsOfMissingLogs) reportLogsLeftOut(counted, services.errorOutput);
}

void writeBulletinsOf(const RunRequest& request, Services& services) {
  const RunDay day = dayOfRun(request, services.clock);
  requireDateText(day.date);
  TextConsole& console = services.console;
  writeHeader(console);
  // Shown before the log is opened, which may take a while on a busy disk.
  services.painter.paint(console);
  std::string bulletinBase = bulletinBaseFrom(request.baseWords);
  RandomSequence sequence;
  ProgressBanner banner(console, sequence);
  ScannedBulletin bulletin = scanForBulletin(request, day, services, banner);
  banner.bringScreenUpToDate();
  BulletinOutputs outputs{services.files, console, services.ticker, services.errorOutput,
                          [&] { services.painter.paint(console); }};
  writeBulletins(outputs, bulletinBase, bulletin.lines);
  reportUnreadableLogs(bulletin.table, services.errorOutput);
  services.painter.paint(console);
  pauseForKey(services.keyboard, services.ticker,
              [&] { services.painter.repaintIfResumed(console); });
  console.moveTo(screenLayout::statusRow, screenLayout::doneColumn);
  console.setColour(colour::yellow);
  console.writeLine("DONE!");
}

// Every failure of a run, of whichever kind, ends here: `report` says it
// where the run's reader will see it.
template <typename Body, typename Report>
int trapped(const Body& body, const Report& report) {
  try {
    body();
  } catch (const Failure& failure) {
    report(failure.what(), failure.detail());
    return exitFailed;
  } catch (const std::bad_alloc&) {
    report("Out of memory.", "");
    return exitFailed;
  } catch (const std::exception& unexpected) {
    report(unexpected.what(), "");
    return exitFailed;
  }
  return exitDone;
}

void reportOn(ByteSink& errorOutput, const std::string& message, const std::string& detail) {
  std::string report = "tallyboard: " + message;
  if (!detail.empty()) report += " (" + detail + ")";
  errorOutput.write(printableText(report) + "\n");
}

void trap(Services& services, const std::string& message, const std::string& detail) {
  services.console.setColour(colour::yellow, colour::blue);
  services.console.writeLine(printableText(message));
  if (services.errorOutputIsTheScreen) {
    if (!detail.empty()) services.console.writeLine(printableText(detail));
    return;
  }
  reportOn(services.errorOutput, message, detail);
}

}  // namespace

RunDay dayOfRun(const RunRequest& request, Clock& clock) {
  const ClockReading now = clock.now();
  const CalendarDate today = now.date;
  switch (request.day) {
    case DayChoice::given:
      return {request.givenDay, now};
    case DayChoice::yesterday:
      return {dayBefore(today), now};
    case DayChoice::today:
      break;
  }
  return {today, now};
}

int runProgram(const RunRequest& request, Services& services) {
  int status = trapped([&] { writeBulletinsOf(request, services); },
                       [&](const std::string& message, const std::string& detail) {
                         trap(services, message, detail);
                       });
  services.painter.paintLast(services.console);
  return status;
}

int runDataForm(const RunRequest& request, DataServices& services) {
  return trapped([&] { writeCounts(request, services); },
                 [&](const std::string& message, const std::string& detail) {
                   reportOn(services.errorOutput, message, detail);
                 });
}

}  // namespace tallyboard
