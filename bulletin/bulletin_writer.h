#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bulletin/line_maker.h"

#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/file_system.h"
#include "tally/usage_tallies.h"

namespace tallyboard {

// Writes BASE.ANS and BASE.ASC. Both are written in full beside the old
// ones and only then renamed into place, the colour one first, so a caller
// never opens a partial bulletin and a failure before the renames leaves
// the old ones intact. Another run writing into the same directory is
// waited for; a wait of over a second is told to `errorOutput`.
void writeBulletins(FileSystem& files, const std::string& dateText, TextConsole& console,
                    const std::string& bulletinBase, const UsageTallies& tallies,
                    ByteSink& errorOutput);

// The same for any bulletin: `linesOf` gives its lines, without line ends,
// in the colour variant and then in the plain one.
using BulletinLines = std::function<std::vector<std::string>(ChartVariant)>;
void writeBulletins(FileSystem& files, TextConsole& console, const std::string& bulletinBase,
                    const BulletinLines& linesOf, ByteSink& errorOutput);

}  // namespace tallyboard
