#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tally/usage_tallies.h"

namespace naive {

struct Reading {
  std::vector<std::string> lines;
  std::vector<std::size_t> ends;  // where each line's line end ends
  bool tooLong = false;
};

Reading readLines(const std::uint8_t* data, std::size_t size);
void classify(const std::string& line, tallyboard::UsageTallies& tallies);

}  // namespace naive
