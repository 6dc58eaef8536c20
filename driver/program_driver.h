#pragma once

#include <string>

#include "driver/command_line.h"
#include "driver/services.h"

namespace tallyboard {

inline constexpr std::string_view screenCreditText =
    "tallyboard - BBS usage bulletins - (c) 2026 - support: sysop@tallyboard.org";
static_assert(screenCreditText.size() == 75);

inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;

// The day the run counts and titles its bulletins with: the clock is read
// once, so a run that crosses midnight still names one day.
CalendarDate dayOfRun(const RunRequest& request, Clock& clock);

// One whole run: header, scan, bulletins, pause, "DONE!". Returns the exit
// status; every failure ends in the one trap here.
int runProgram(const RunRequest& request, Services& services);

}  // namespace tallyboard
