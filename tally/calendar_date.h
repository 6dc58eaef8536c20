#pragma once

#include <compare>

namespace tallyboard {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;

  // In the order of time, for real days.
  auto operator<=>(const CalendarDate&) const = default;
};

}  // namespace tallyboard
