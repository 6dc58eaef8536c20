#pragma once

#include <stdexcept>
#include <string>

namespace tallyboard {

// The one exception every failure travels as; only the driver's trap catches it.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Cannot read log file X: Permission denied." style text for a failed system call.
std::string describeError(const std::string& what, int errorNumber);

}  // namespace tallyboard
