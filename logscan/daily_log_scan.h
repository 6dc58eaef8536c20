#pragma once

#include <string>
#include <vector>

#include "logscan/scan_progress.h"
#include "platform/file_system.h"
#include "tally/calendar_date.h"
#include "tally/day_of_history.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

inline constexpr const char* noLogMessage = "No Log file Found.";

// MMDDYY.LOG, the name the board gives the day's log.
std::string dailyLogName(const CalendarDate& day);

// Counts the events in the day's log, looked for in `directory` ("." for
// the current one), telling `progress` of each line before it is read. No
// log is a Failure with noLogMessage, and so is a log that cannot be read,
// with its reason.
UsageTallies scanDailyLog(FileSystem& files, const std::string& directory, const CalendarDate& day,
                          ScanProgress& progress);

// The days from `first` to `last`, both included, oldest first, the
// progress going on from one log to the next. A log that cannot be read,
// or holds a line too long to count, is no failure here: its day says why
// in `unreadable`. Only a range in which no day has a log is the Failure
// with noLogMessage.
std::vector<DayOfHistory> scanDays(FileSystem& files, const std::string& directory,
                                   const CalendarDate& first, const CalendarDate& last,
                                   ScanProgress& progress);
// The same, where a range without any log is no failure either: each of
// its days says it had none.
std::vector<DayOfHistory> scanDaysEvenWithoutLogs(FileSystem& files, const std::string& directory,
                                                  const CalendarDate& first,
                                                  const CalendarDate& last, ScanProgress& progress);

class LogLineReader;

// The events of a log already open, to its end.
UsageTallies scanLog(LogLineReader& log, ScanProgress& progress);

}  // namespace tallyboard
