/*
 * Checks calendar dates, converts them to and from text, and reads the local clock. Parsing goes
 * from shape to digits to the calendar, so each step may rely on the one before it.
 */
#include "platform/date_text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/failure.h"

namespace tallyboard {
namespace {

std::chrono::year_month_day civil(const CalendarDate& date) {
  return {std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
          std::chrono::day(static_cast<unsigned>(date.day))};
}

bool isDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only and has no overflow check; parseIsoDate passes at most four: "1994" grows as
// 1, 19, 199, 1994.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

bool isRealDay(const CalendarDate& date) {
  // The range tests must come before civil(), whose month and day may wrap large values into valid
  // ones.
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && civil(date).ok();
}

bool hasDateText(const CalendarDate& date) {
  return date.year >= firstDateTextYear && date.year <= lastDateTextYear;
}

void requireDateText(const CalendarDate& date) {
  if (!hasDateText(date))
    throw Failure("The date " + formatDateText(date) + " is outside the years 1900 to 2099.");
}

// Has to cope with years outside the range too, because requireDateText uses it for its message.
std::string formatDateText(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
  // The size is tested first, which keeps the indexing and the substr calls within the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string_view year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!isDigits(year) || !isDigits(month) || !isDigits(day)) return std::nullopt;
  CalendarDate date{number(year), number(month), number(day)};
  if (!isRealDay(date) || !hasDateText(date)) return std::nullopt;
  return date;
}

ClockReading SystemClock::now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0: 126 and 0 mean January 2026.
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(local.tm_gmtoff)};
}

}  // namespace tallyboard
