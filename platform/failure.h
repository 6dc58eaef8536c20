#pragma once

#include <stdexcept>
#include <string>

namespace tallyboard {

// The one exception every failure travels as; only the driver's trap catches it.
class Failure : public std::runtime_error {
 public:
  // The detail goes only to the operator's error output, where there is
  // room for what the screen's fixed message cannot say.
  explicit Failure(const std::string& message, std::string detail = "")
      : std::runtime_error(message), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// "Cannot read log file X: Permission denied." style text for a failed system call.
std::string describeError(const std::string& what, int errorNumber);

}  // namespace tallyboard
