#include "driver/command_line.h"

#include <getopt.h>

#include <optional>
#include <string_view>

namespace tallyboard {
namespace {

const char usage[] =
    "Usage: tallyboard [OPTION]... BASE\n"
    "Counts a day's events in the BBS activity log MMDDYY.LOG in the current\n"
    "directory and writes the bulletins BASE.ANS (ANSI colour) and BASE.ASC\n"
    "(plain), each a bar chart of that day's usage titled with its date.\n"
    "\n"
    "  -d, --date=YYYY-MM-DD  count that day's log and title the bulletins with it\n"
    "      --yesterday        count the day before today (local time, TZ decides)\n"
    "      --days=N           a table of the N days (1 to 31) that end with the day,\n"
    "                         one row of numbers each, instead of the day's chart\n"
    "  -h, --help             show this text and exit\n"
    "  -V, --version          show the version and exit\n"
    "  --                     end of options; BASE may then begin with '-'\n"
    "\n"
    "Without --date or --yesterday the day is today, read once as the run starts.\n"
    "\n"
    "Exit status: 0 when both bulletins were written, 1 on a failure (the screen\n"
    "says what failed, and so does stderr when it is not the screen), 2 for a\n"
    "usage error, 128 + n when signal n ended the run.\n"
    "See tallyboard(1).\n";

enum LongOnly { yesterdayOption = 1000, daysOption };

const option longOptions[] = {
    {"date", required_argument, nullptr, 'd'},
    {"yesterday", no_argument, nullptr, yesterdayOption},
    {"days", required_argument, nullptr, daysOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

CommandLine usageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::usageError;
  line.problem = std::move(problem);
  return line;
}

// The long options `name` (such as "--da") is an abbreviation of.
std::vector<std::string> longOptionsStartingWith(const std::string& name) {
  std::vector<std::string> matches;
  for (const option* o = longOptions; o->name; ++o) {
    std::string candidate = std::string("--") + o->name;
    if (candidate.rfind(name, 0) == 0) matches.push_back(candidate);
  }
  return matches;
}

// getopt reports only a code; the text is ours so that it is one line in
// the form every GNU tool uses.
std::string optionProblem(int code, int option, const std::string& argument) {
  bool isLong = argument.rfind("--", 0) == 0;
  std::string name = argument.substr(0, argument.find('='));
  if (code == ':') {
    return isLong
               ? "option '" + name + "' requires an argument"
               : std::string("option requires an argument -- '") + static_cast<char>(option) + "'";
  }
  if (!isLong) return std::string("invalid option -- '") + static_cast<char>(option) + "'";
  if (option != 0) return "option '" + name + "' doesn't allow an argument";
  auto matches = longOptionsStartingWith(name);
  if (name.size() == 2 || matches.size() < 2) return "unrecognized option '" + argument + "'";
  std::string problem = "option '" + name + "' is ambiguous; possibilities:";
  for (const auto& match : matches) problem += " '" + match + "'";
  return problem;
}

std::optional<int> parseDays(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  if (days < 1 || days > maxHistoryDays) return std::nullopt;
  return days;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies{"tallyboard"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (auto& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  CommandLine line;
  bool dateGiven = false, yesterdayGiven = false, help = false, version = false;
  optind = 0;  // glibc: start afresh, so the parse can be run more than once
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv.data(), ":d:hV", longOptions, nullptr)) != -1;) {
    switch (c) {
      case 'd': {
        auto day = parseIsoDate(optarg);
        if (!day) {
          return usageError(std::string("invalid date '") + optarg +
                            "': give a real day as YYYY-MM-DD, years 1900 to 2099");
        }
        line.request.givenDay = *day;
        dateGiven = true;
        break;
      }
      case yesterdayOption:
        yesterdayGiven = true;
        break;
      case daysOption: {
        auto days = parseDays(optarg);
        if (!days) {
          return usageError(std::string("invalid number of days '") + optarg + "': give 1 to " +
                            std::to_string(maxHistoryDays));
        }
        line.request.output = Output::tableOfDays;
        line.request.days = *days;
        break;
      }
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      default:
        return usageError(optionProblem(c, optopt, argv[optind - 1]));
    }
  }
  if (dateGiven && yesterdayGiven)
    return usageError("--date and --yesterday cannot be used together");
  if (help)
    line.action = CommandLine::Action::help;
  else if (version)
    line.action = CommandLine::Action::version;
  line.request.day = dateGiven        ? DayChoice::given
                     : yesterdayGiven ? DayChoice::yesterday
                                      : DayChoice::today;
  for (int i = optind; i < argc; ++i) line.request.baseWords.emplace_back(argv[i]);
  return line;
}

std::string usageText() { return usage; }

std::string versionText() { return "tallyboard " TALLYBOARD_VERSION "\n"; }

}  // namespace tallyboard
