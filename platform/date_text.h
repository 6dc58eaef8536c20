#pragma once

#include <string>

namespace tallyboard {

// "MM-DD-YYYY".
std::string formatDateText(int year, int month, int day);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string dateText() = 0;
};

class SystemClock : public Clock {
 public:
  std::string dateText() override;
};

}  // namespace tallyboard
