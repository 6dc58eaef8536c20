#pragma once

#include <string>

#include "console/text_console.h"
#include "platform/file_system.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

// Writes BASE.ANS and BASE.ASC. Both are written in full beside the old
// ones and only then renamed into place, the colour one first, so a caller
// never opens a partial bulletin and a failure leaves the old ones intact.
void writeBulletins(FileSystem& files, const std::string& dateText, TextConsole& console,
                    const std::string& bulletinBase, const UsageTallies& tallies);

}  // namespace tallyboard
