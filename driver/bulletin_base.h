#pragma once

#include <string>
#include <vector>

namespace tallyboard {

// The arguments joined by single blanks, leading blanks skipped, and only
// the letters a to z made capitals, whatever the locale.
std::string bulletinBaseFrom(const std::vector<std::string>& arguments);

}  // namespace tallyboard
