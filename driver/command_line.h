#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bulletin/count_documents.h"
#include "platform/date_text.h"
#include "tally/period_kinds.h"

namespace tallyboard {

enum class DayChoice { today, yesterday, given };

// What a run is asked to do once the options are taken off.
struct RunRequest {
  DayChoice day = DayChoice::today;
  CalendarDate givenDay;               // for DayChoice::given
  std::vector<std::string> baseWords;  // they form BulletinBase
  // A table of `periods` periods of this kind, the last the one that holds
  // the run's day; none: the run's day's chart.
  const PeriodKind* table = nullptr;
  int periods = 1;
  int top{};  // with a table: its busiest days, this many, in place of its rows
  // The form of the counts for other programs; none: the bulletins.
  const DataForm* form = nullptr;
  std::string outputFile{};        // where the form goes, replaced whole; empty: stdout
  std::string logDirectory = ".";  // where the logs are looked for; BASE is apart
  std::string title{};             // the board's name on the page; empty: none given
  bool operator==(const RunRequest&) const = default;
};

struct CommandLine {
  enum class Action { run, help, version, usageError };
  Action action = Action::run;
  RunRequest request;
  std::string problem;  // for a usage error, the one line that names it
  bool operator==(const CommandLine&) const = default;
};

inline constexpr int maxBusiestDays = 31;

// The long options of the last release: an abbreviation one of them took
// keeps its meaning, whatever options come after it.
inline constexpr std::string_view releasedLongOptions[] = {
    "date", "yesterday", "days", "weeks", "months", "format", "logs", "help", "version"};

// Every long option by its own name, without "--".
std::vector<std::string> longOptionNames();

// GNU rules: options may stand among the words, "--" ends them.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();
// "tallyboard 1.2.3", as a page names its maker.
std::string programAndVersion();

}  // namespace tallyboard
