#pragma once

#include <string>

#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/file_system.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

// Writes BASE.ANS and BASE.ASC. Both are written in full beside the old
// ones and only then renamed into place, the colour one first, so a caller
// never opens a partial bulletin and a failure before the renames leaves
// the old ones intact. Another run writing into the same directory is
// waited for; a wait of over a second is told to `operatorNotes`.
void writeBulletins(FileSystem& files, const std::string& dateText, TextConsole& console,
                    const std::string& bulletinBase, const UsageTallies& tallies,
                    ByteSink& operatorNotes);

}  // namespace tallyboard
