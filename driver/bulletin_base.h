#pragma once

#include <string>
#include <vector>

namespace tallyboard {

// The arguments joined by single blanks, leading blanks skipped, as typed:
// a directory that does not exist is named as it was given.
std::string bulletinBaseFrom(const std::vector<std::string>& arguments);

}  // namespace tallyboard
