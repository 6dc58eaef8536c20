#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallyboard {

// The text for "--help" or "--version" when that is the whole command line;
// any other arguments name the bulletins.
std::optional<std::string> informationRequested(const std::vector<std::string>& arguments);

}  // namespace tallyboard
