#include "platform/date_text.h"

#include <cstdio>
#include <ctime>

namespace tallyboard {

std::string formatDateText(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  return text;
}

std::string SystemClock::dateText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return formatDateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace tallyboard
