#pragma once

#include <string>

#include "driver/command_line.h"
#include "driver/services.h"

namespace tallyboard {

// It names the tool alone: an address here would send callers to whoever
// holds it, not to this board's sysop.
inline constexpr std::string_view screenCreditText =
    "tallyboard - the day's BBS usage, drawn as bulletins for callers - (c) 2026";
static_assert(screenCreditText.size() == 75);

inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;

// The day the run counts and titles its bulletins with: the clock is read
// once, so a run that crosses midnight still names one day, and today (the
// reading's day, whose log the board is still writing) stays the same.
struct RunDay {
  CalendarDate date;
  ClockReading clock;  // the one reading the run takes
};
RunDay dayOfRun(const RunRequest& request, Clock& clock);

// One whole run: header, scan, bulletins, pause, "DONE!". Returns the exit
// status; every failure ends in the one trap here.
int runProgram(const RunRequest& request, Services& services);

// A run whose counts go to other programs in `request.form`: nothing is
// painted and no key waited for. The same trap, with stderr alone to say
// what failed.
int runDataForm(const RunRequest& request, DataServices& services);

}  // namespace tallyboard
