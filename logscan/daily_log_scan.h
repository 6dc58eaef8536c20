#pragma once

#include <optional>
#include <string>

#include "logscan/scan_progress.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

inline constexpr const char* noLogMessage = "No Log file Found.";

// MMDDYY.LOG for the date "MM-DD-YYYY".
std::string dailyLogName(const std::string& dateText);

class LogLineReader;

// Counts the events of the day `dateText` names, telling `progress` of each
// line before it is read.
UsageTallies scanDailyLog(FileSystem& files, const std::string& dateText, ScanProgress& progress);

// The same, or none when the day has no log.
std::optional<UsageTallies> scanDailyLogIfAny(FileSystem& files, const std::string& dateText,
                                              ScanProgress& progress);

// "No Log file Found.", for the operator's error output with the logs
// looked for (such as "122194.LOG") and the directory they were looked for in.
Failure noLogFailure(FileSystem& files, const std::string& logs);

// The same for a log already open, to its end.
UsageTallies scanLog(LogLineReader& log, ScanProgress& progress);

}  // namespace tallyboard
