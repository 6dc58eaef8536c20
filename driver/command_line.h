#pragma once

#include <string>
#include <vector>

#include "platform/date_text.h"

namespace tallyboard {

enum class DayChoice { today, yesterday, given };

// What a run is asked to do once the options are taken off.
struct RunRequest {
  DayChoice day = DayChoice::today;
  CalendarDate givenDay;               // for DayChoice::given
  std::vector<std::string> baseWords;  // they form BulletinBase
  int days = 0;                        // a table of that many days; 0: the day's chart
  bool operator==(const RunRequest&) const = default;
};

inline constexpr int maxHistoryDays = 31;

struct CommandLine {
  enum class Action { run, help, version, usageError };
  Action action = Action::run;
  RunRequest request;
  std::string problem;  // for a usage error, the one line that names it
  bool operator==(const CommandLine&) const = default;
};

// GNU rules: options may stand among the words, "--" ends them.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();

}  // namespace tallyboard
