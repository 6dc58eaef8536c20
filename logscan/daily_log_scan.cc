#include "logscan/daily_log_scan.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "logscan/classify_line.h"
#include "logscan/line_reader.h"
#include "logscan/log_opening.h"
#include "logscan/whole_lines.h"
#include "platform/date_text.h"
#include "platform/failure.h"

namespace tallyboard {
namespace {

// The day's log as found on disk, and its open descriptor: -ENOENT when
// there is none.
struct FoundLog {
  std::string name;
  int fd;
  LogReads reads;
};

// A log that is there but cannot be opened is `unreadable`'s; a directory
// that cannot be read is a failure of the whole run. The name found is set
// only once the directory has been read.
FoundLog openLogOf(LogDirectory& logs, const CalendarDate& day, std::string& unreadable) {
  FoundLog log{"", -ENOENT, {}};
  try {
    log.fd = logs.open(dailyLogName(day), log.name, log.reads);
  } catch (const Failure& failure) {
    if (log.name.empty()) throw;
    unreadable = failure.what();
  }
  return log;
}

UsageTallies scanFoundLog(FileSystem& files, const FoundLog& found, ScanProgress& progress) {
  LogLineReader log(files, found.fd, found.name, found.reads);
  log.reportTo(progress);
  UsageTallies tallies = scanLog(log, progress);
  log.close();
  return tallies;
}

// The logs looked for, such as "122194.LOG" or "log from 121626.LOG to
// 122226.LOG", and the directory they were looked for in (as given, the
// current one by its path) go to the operator's error output.
Failure noLogFailure(FileSystem& files, const std::string& directory, const CalendarDate& first,
                     const CalendarDate& last) {
  std::string logs = first == last
                         ? dailyLogName(first)
                         : "log from " + dailyLogName(first) + " to " + dailyLogName(last);
  std::string shown = directory;
  if (directory == "." && files.currentDirectory(&shown) < 0) shown = "the current directory";
  return Failure(noLogMessage, "no " + logs + " in " + shown + ", in any letter case");
}

DayOfHistory scanDay(FileSystem& files, LogDirectory& logs, const CalendarDate& date,
                     ScanProgress& progress) {
  DayOfHistory day{date, "", std::nullopt, ""};
  FoundLog found = openLogOf(logs, date, day.unreadable);
  // The log's own name: the directory is the one the run was given.
  day.logName = found.name.substr(found.name.rfind('/') + 1);
  if (found.fd < 0) {
    if (day.unreadable.empty()) day.logName.clear();
    return day;
  }
  try {
    day.tallies = scanFoundLog(files, found, progress);
  } catch (const Failure& failure) {
    day.unreadable = failure.what();
  }
  return day;
}

// A name not in a large directory costs an open about as much as a
// listing of it: a table of years lists its directory first rather than
// try in vain, for each day, the name in capitals that the board may not
// write. A shorter one opens the board's names as they are, unlisted.
constexpr std::size_t daysWorthAListing = 1000;

// A log with one odd line tends to have many (a NUL in every line, or LF
// line ends): once the classifier declines, the reader takes this many
// lines before it is tried again, or up to the end of what was read ahead.
constexpr int linesPerReaderTurn = 4096;

void readLinesOneByOne(LogLineReader& log, UsageTallies& tallies, ScanProgress& progress) {
  // More bytes unread than before means the reader has read ahead afresh,
  // and the new bytes may be plain again.
  for (int n = 0; n < linesPerReaderTurn; ++n) {
    std::size_t unread = log.unreadBytes().size();
    if (log.atEnd()) return;
    progress.linesScanned(1);
    classifyLine(log.readLine(), tallies);
    if (log.unreadBytes().size() > unread) return;
  }
}

}  // namespace

std::string dailyLogName(const CalendarDate& day) {
  requireDateText(day);
  char name[16];
  std::snprintf(name, sizeof name, "%02d%02d%02d.LOG", day.month, day.day, day.year % 100);
  return name;
}

UsageTallies scanLog(LogLineReader& log, ScanProgress& progress) {
  UsageTallies tallies;
  while (!log.atEnd()) {
    // Plain lines go by the block; the reader takes each line that needs
    // its rules, or crosses the end of what it has read ahead, and every
    // line of a log with LF line ends.
    WholeLines whole;
    if (!log.hasLineFeedEnds()) {
      whole = classifyWholeLines(log.unreadBytes(), tallies);
      log.skip(whole.bytes);
      progress.linesScanned(whole.lines);
    }
    if (whole.lines == 0) readLinesOneByOne(log, tallies, progress);
  }
  return tallies;
}

UsageTallies scanDailyLog(FileSystem& files, const std::string& directory, const CalendarDate& day,
                          ScanProgress& progress) {
  FoundLog found{"", -ENOENT, {}};
  found.fd = LogDirectory(files, directory).open(dailyLogName(day), found.name, found.reads);
  if (found.fd == -ENOENT) throw noLogFailure(files, directory, day, day);
  return scanFoundLog(files, found, progress);
}

std::vector<DayOfHistory> scanDaysEvenWithoutLogs(FileSystem& files, const std::string& directory,
                                                  const CalendarDate& first,
                                                  const CalendarDate& last,
                                                  ScanProgress& progress) {
  std::vector<CalendarDate> dates;
  for (CalendarDate date = last; first <= date; date = dayBefore(date)) dates.push_back(date);
  LogDirectory logs(files, directory, dates.size() > daysWorthAListing);
  std::vector<DayOfHistory> days;
  for (auto date = dates.rbegin(); date != dates.rend(); ++date)
    days.push_back(scanDay(files, logs, *date, progress));
  return days;
}

std::vector<DayOfHistory> scanDays(FileSystem& files, const std::string& directory,
                                   const CalendarDate& first, const CalendarDate& last,
                                   ScanProgress& progress) {
  std::vector<DayOfHistory> days = scanDaysEvenWithoutLogs(files, directory, first, last, progress);
  bool anyLog = std::any_of(days.begin(), days.end(),
                            [](const DayOfHistory& day) { return !day.logName.empty(); });
  if (!anyLog) throw noLogFailure(files, directory, first, last);
  return days;
}

}  // namespace tallyboard
