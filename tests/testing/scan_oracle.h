#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallyboard::testing {

// The whole scan as the program runs it, block classifier and reader
// taking turns over `log` read `readSize` bytes at a time, against the
// naive reading: "" when they agree on the line limit, the tallies and the
// number of lines told, else what differs.
std::string scanDisagreement(std::string_view log, std::size_t readSize);

}  // namespace tallyboard::testing
