#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tally/calendar.h"

namespace tallyboard {

// The years a DateText can name: "19" or "20" and the last two digits.
inline constexpr int firstDateTextYear = 1900;
inline constexpr int lastDateTextYear = 2099;

bool isRealDay(const CalendarDate& date);
bool hasDateText(const CalendarDate& date);
// A Failure naming the date when it has no DateText.
void requireDateText(const CalendarDate& date);

// "MM-DD-YYYY".
std::string formatDateText(const CalendarDate& date);
// "YYYY-MM-DD" for a real day; anything else is refused.
std::optional<CalendarDate> parseIsoDate(std::string_view text);

// A reading of the local clock: the day, the time of day and how far
// local time is ahead of UTC.
struct ClockReading {
  CalendarDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int secondsEastOfUtc = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
  CalendarDate today() { return now().date; }
};

// The local time, as TZ sets it.
class SystemClock : public Clock {
 public:
  ClockReading now() override;
};

}  // namespace tallyboard
