#pragma once

#include <string_view>

#include "tally/usage_tallies.h"

namespace tallyboard {

// Adds to the tallies for each marker the line holds; each marker counts
// once per line, and capitals differ from small letters.
void classifyLine(std::string_view line, UsageTallies& tallies);

}  // namespace tallyboard
