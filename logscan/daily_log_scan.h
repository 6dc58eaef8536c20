#pragma once

#include <string>

#include "logscan/progress_banner.h"
#include "platform/file_system.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

inline constexpr const char* noLogMessage = "No Log file Found.";

// MMDDYY.LOG for the date "MM-DD-YYYY".
std::string dailyLogName(const std::string& dateText);

class LogLineReader;

// Counts the events of the day `dateText` names, showing one banner before
// each line is read.
UsageTallies scanDailyLog(FileSystem& files, const std::string& dateText, ProgressBanner& banner);

// The same for a log already open, to its end.
UsageTallies scanLog(LogLineReader& log, ProgressBanner& banner);

}  // namespace tallyboard
