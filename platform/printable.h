#pragma once

#include <string>
#include <string_view>

namespace tallyboard {

// Names from outside may hold control bytes or escape sequences; only
// printable ASCII reaches the screen, everything else shows as "?".
std::string printableText(std::string_view text);

}  // namespace tallyboard
