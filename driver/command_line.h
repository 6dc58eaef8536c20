#pragma once

#include <string>
#include <vector>

#include "platform/date_text.h"

namespace tallyboard {

enum class DayChoice { today, yesterday, given };

// What a run makes of the logs.
enum class Output {
  dayChart,     // the day's bar chart
  tableOfDays,  // a row for each of `days` days, the run's day the last
};

// What a run is asked to do once the options are taken off.
struct RunRequest {
  DayChoice day = DayChoice::today;
  CalendarDate givenDay;               // for DayChoice::given
  std::vector<std::string> baseWords;  // they form BulletinBase
  Output output = Output::dayChart;
  int days = 1;  // for Output::tableOfDays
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
