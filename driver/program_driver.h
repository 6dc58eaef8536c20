#pragma once

#include <string>
#include <vector>

#include "driver/services.h"

namespace tallyboard {

inline constexpr std::string_view screenCreditText =
    "tallyboard - BBS usage bulletins - (c) 2026 - support: sysop@tallyboard.org";
static_assert(screenCreditText.size() == 75);

inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;

// One whole run: header, scan, bulletins, pause, "DONE!". Returns the exit
// status; every failure ends in the one trap here.
int runProgram(const std::vector<std::string>& arguments, Services& services);

}  // namespace tallyboard
