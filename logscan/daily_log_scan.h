#pragma once

#include <string>

#include "logscan/scan_progress.h"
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

// The same for a log already open, to its end.
UsageTallies scanLog(LogLineReader& log, ScanProgress& progress);

}  // namespace tallyboard
