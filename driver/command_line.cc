/*
 * Turns the program's arguments into a CommandLine holding a request to run, a wish for the help
 * or version text, or a usage error with its message. getopt_long walks the arguments with a table
 * built once, on first use; a bad value ends the parse where it is met, while clashes between
 * options are judged after the loop, so the order they were typed in does not matter. The period
 * options and the forms come from the rows of periodKinds and dataForms, which parsing, error
 * messages and help text all read. getopt keeps its state in globals (optind, opterr, optarg,
 * optopt), so one parse must end before another begins.
 */
#include "driver/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace tallyboard {
namespace {

// The period options' lines and the forms' lines stand between these,
// made from their rows.
const char usageLead[] =
    "Usage: tallyboard [OPTION]... BASE\n"
    "Counts a day's events in the BBS activity log MMDDYY.LOG in the current\n"
    "directory (or DIR) and writes the bulletins BASE.ANS (ANSI colour) and\n"
    "BASE.ASC (plain), each a bar chart of that day's usage titled with its date.\n"
    "\n"
    "  -d, --date=YYYY-MM-DD  count that day's log and title the bulletins with it\n"
    "      --yesterday        count the day before today (local time, TZ decides)\n";
// Must end with the line that introduces the forms, as usageText puts formLines right behind it.
// The range 1 to 31 is written out here while the parser tests against maxBusiestDays, so a change
// to that constant has to be made here too.
const char usageBeforeForms[] =
    "      --top=N            with one of those, the N busiest days (1 to 31) of\n"
    "                         its range, in place of its rows\n"
    "      --format=FORM      print the counts on stdout for other programs instead\n"
    "                         of painting and writing bulletins; no BASE then.\n"
    "                         FORM is one of:\n";

// Aligned by hand: the words begin after 25 characters, the width helpColumn gives to the
// generated lines.
const char usageOfOutput[] =
    "  -o, --output=FILE      write the counts to FILE instead, replaced whole as a\n"
    "                         bulletin is: FILE stays as it was if the run fails\n";

const char usageAfterForms[] =
    "      --title=TEXT       the board's name, for the title of an html page\n"
    "      --logs=DIR         look for the logs in DIR, not the current directory;\n"
    "                         BASE stays relative to the current directory\n"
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
// Where an option's words begin on its line.
constexpr std::size_t helpColumn = 25;

// Builds one entry per row, with a help text of several lines continued under its own first words.
// "      --days=N" is 14 characters, so 11 blanks bring it to helpColumn; each further line starts
// empty and gets all 25. The resize would also cut a longer line, so an option's name can have at
// most 14 characters if a blank is to remain before the words.
std::string periodOptionLines() {
  std::string lines;
  for (const PeriodKind& kind : periodKinds) {
    std::string line = "      --" + std::string(kind.option) + "=N";
    for (std::string_view help = kind.help; !help.empty();) {
      // The last line of a help text may lack a newline; find then gives npos, and the minimum
      // makes that the end of the text.
      const std::size_t end = std::min(help.find('\n'), help.size());
      line.resize(helpColumn, ' ');
      lines += line + std::string(help.substr(0, end)) + "\n";
      line.clear();
      // Steps over the newline as well, but not past the end when there was none, which
      // remove_prefix does not allow.
      help.remove_prefix(std::min(end + 1, help.size()));
    }
  }
  return lines;
}

// A period option's code is firstPeriodOption and its row's place in
// periodKinds.
enum LongOnly {
  // Starts far above any character code, so these values cannot collide with 'd', 'o', 'h' and 'V'
  // or with the ':' and '?' that getopt returns for errors. firstPeriodOption has to stay last:
  // the rows of periodKinds count up from it, the first being 1005, the second 1006.
  yesterdayOption = 1000,
  formatOption,
  logsOption,
  titleOption,
  topOption,
  firstPeriodOption
};

// Null for a code that belongs to no row, which is how the parser's default branch tells a period
// option from an error: '?' is 63, and 63 - 1005 is negative.
const PeriodKind* periodKindOf(int code) {
  const int place = code - firstPeriodOption;
  if (place < 0 || place >= static_cast<int>(periodKinds.size())) return nullptr;
  return &periodKinds[static_cast<std::size_t>(place)];
}

// The options by their own names, without the closing row getopt needs.
std::vector<option> namedOptions() {
  std::vector<option> options = {
      {"date", required_argument, nullptr, 'd'},
      {"yesterday", no_argument, nullptr, yesterdayOption},
  };
  for (std::size_t place = 0; place < periodKinds.size(); ++place) {
    // getopt reads the name as a C string, so the characters of a row's option must be followed by
    // a zero byte and must outlive the table.
    options.push_back({periodKinds[place].option.data(), required_argument, nullptr,
                       firstPeriodOption + static_cast<int>(place)});
  }
  options.insert(options.end(), {
                                    {"format", required_argument, nullptr, formatOption},
                                    {"logs", required_argument, nullptr, logsOption},
                                    {"output", required_argument, nullptr, 'o'},
                                    {"title", required_argument, nullptr, titleOption},
                                    {"top", required_argument, nullptr, topOption},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                });
  return options;
}

// A text shorter than the start compares unequal, as substr stops at the text's end.
bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool isReleased(std::string_view name) {
  return std::find(std::begin(releasedLongOptions), std::end(releasedLongOptions), name) !=
         std::end(releasedLongOptions);
}

// The released option a kept abbreviation stands for.
const option& releasedStartingWith(const std::vector<option>& options, std::string_view start) {
  // The result of the search is used without a test for the end, so `start` must begin some
  // released name. Strings from keptAbbreviations do, and each begins exactly one. The reference
  // points into `options` and lasts as long as that vector is left alone.
  return *std::find_if(options.begin(), options.end(), [&](const option& o) {
    return isReleased(o.name) && startsWith(o.name, start);
  });
}

// Whether an option other than `code` begins with `start`.
bool otherStartsWith(const std::vector<option>& options, std::string_view start, int code) {
  // Options are told apart by code, so two names sharing one code would not count as rivals.
  return std::any_of(options.begin(), options.end(),
                     [&](const option& o) { return o.val != code && startsWith(o.name, start); });
}

// The abbreviations a released option took that options added since make
// ambiguous: each is given as an option of its own, which getopt takes
// before any abbreviation, so that a cron line keeps its meaning.
std::vector<std::string> keptAbbreviations(const std::vector<option>& options) {
  std::vector<option> released;
  std::copy_if(options.begin(), options.end(), std::back_inserter(released),
               [](const option& o) { return isReleased(o.name); });
  std::vector<std::string> kept;
  for (const option& o : released) {
    const std::string_view name = o.name;
    // Proper beginnings only: getopt prefers an exact match anyway, so the full name needs no
    // help.
    for (std::size_t length = 1; length < name.size(); ++length) {
      const std::string_view start = name.substr(0, length);
      // Kept if it was unique among the released options but no longer is among all of them. If
      // date is released and days is not, "d" and "da" are kept, while "dat" is not, since it
      // still means date alone.
      if (!otherStartsWith(released, start, o.val) && otherStartsWith(options, start, o.val))
        kept.emplace_back(start);
    }
  }
  return kept;
}

// The members are initialised in the order they are declared, and the abbreviations are computed
// from `named`, so `named` must stay first.
struct LongOptions {
  std::vector<option> named = namedOptions();
  std::vector<std::string> abbreviations = keptAbbreviations(named);
  std::vector<option> table;  // for getopt: the named, the kept abbreviations, the closing row

  LongOptions() {
    table = named;
    for (const std::string& start : abbreviations) {
      const option& full = releasedStartingWith(named, start);
      // The row points at the characters owned by `abbreviations`, so that vector must not change
      // afterwards, and a copy of this object would still point into the first one. The row
      // carries the full option's code, so the parser's switch needs no case for abbreviations.
      table.push_back({start.c_str(), full.has_arg, nullptr, full.val});
    }
    // getopt_long stops looking at the row of zeros, so nothing may be added behind it.
    table.push_back({nullptr, 0, nullptr, 0});
  }
};

// One object, built at the first call and handed out by reference, which keeps the pointers inside
// its table valid for the rest of the run.
const LongOptions& longOptions() {
  static const LongOptions options;
  return options;
}

CommandLine usageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::usageError;
  line.problem = std::move(problem);
  return line;
}

// The long options `name` (such as "--da") is an abbreviation of: the one
// a kept abbreviation stands for, or all it begins.
std::vector<std::string> longOptionsStartingWith(const std::string& name) {
  // Kept abbreviations are tried first and give a single name, as getopt itself resolves them;
  // otherwise an error message could list possibilities for a word getopt had accepted.
  const LongOptions& options = longOptions();
  std::vector<std::string> matches;
  for (const std::string& kept : options.abbreviations) {
    if (name == "--" + kept)
      return {"--" + std::string(releasedStartingWith(options.named, kept).name)};
  }
  for (const option& o : options.named) {
    std::string candidate = std::string("--") + o.name;
    if (candidate.rfind(name, 0) == 0) matches.push_back(candidate);
  }
  return matches;
}

// getopt reports only a code; the text is ours so that it is one line in
// the form every GNU tool uses.
std::string optionProblem(int code, int option, const std::string& argument) {
  // `code` is what getopt returned and `option` its optopt. The value after '=' is cut off before
  // the name is looked up, so "--yesterday=x" is matched as "--yesterday".
  bool isLong = argument.rfind("--", 0) == 0;
  std::string name = argument.substr(0, argument.find('='));
  auto matches = longOptionsStartingWith(name);
  // What getopt took for an abbreviation is named in full.
  const std::string taken = matches.size() == 1 ? matches.front() : name;
  if (code == ':') {
    return isLong
               ? "option '" + taken + "' requires an argument"
               : std::string("option requires an argument -- '") + static_cast<char>(option) + "'";
  }
  if (!isLong) return std::string("invalid option -- '") + static_cast<char>(option) + "'";
  // For a long option getopt leaves 0 in optopt when the name is unknown or ambiguous, and the
  // option's code when it was recognised but given a value it does not take.
  if (option != 0) return "option '" + taken + "' doesn't allow an argument";
  // A name of two characters is the bare "--" of an argument such as "--=x". It begins every long
  // option, and without this test the message would list them all as possibilities.
  if (name.size() == 2 || matches.size() < 2) return "unrecognized option '" + argument + "'";
  std::string problem = "option '" + name + "' is ambiguous; possibilities:";
  for (const auto& match : matches) problem += " '" + match + "'";
  return problem;
}

// Takes one or two decimal digits, so the sum cannot overflow and a `most` above 99 could not be
// reached. "12" goes from 1 to 1 * 10 + 2 = 12, and "07" gives 7; a sign, a blank, "0" and "007"
// are refused.
std::optional<int> parseCount(std::string_view text, int most) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
  }
  if (count < 1 || count > most) return std::nullopt;
  return count;
}

// "json, csv or html"
std::string formNames() {
  // Made from the table's rows, so a form added there shows up in the error message by itself.
  std::string names;
  const std::size_t count = std::size(dataForms);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += dataForms[i].name;
  }
  return names;
}

// Finds the widest name first, so that the descriptions line up two blanks behind it: with json,
// csv and html the widest is 4, and csv is followed by 4 + 2 - 3 = 3 blanks.
std::string formLines() {
  std::size_t widest = 0;
  for (const DataForm& form : dataForms) widest = std::max(widest, form.name.size());
  std::string lines;
  for (const DataForm& form : dataForms) {
    lines += std::string(helpColumn + 2, ' ') + std::string(form.name) +
             std::string(widest + 2 - form.name.size(), ' ') + std::string(form.usageLine) + "\n";
  }
  return lines;
}

// "json, csv and html".
std::string rankingFormNames() {
  // The forms are filtered before they are joined, because the " and " belongs before the last one
  // that ranks days, which need not be the table's last row.
  std::vector<std::string_view> ranking;
  for (const DataForm& form : dataForms) {
    if (form.ranksDays) ranking.push_back(form.name);
  }
  std::string names;
  for (std::size_t place = 0; place < ranking.size(); ++place) {
    if (place > 0) names += place + 1 == ranking.size() ? " and " : ", ";
    names += ranking[place];
  }
  return names;
}

// "--days, --weeks and --months".
std::string periodOptionNames(const char* last = " and ") {
  std::string names;
  for (std::size_t place = 0; place < periodKinds.size(); ++place) {
    if (place > 0) names += place + 1 == periodKinds.size() ? last : ", ";
    names += "--" + std::string(periodKinds[place].option);
  }
  return names;
}

// A period option, or a usage error when another kind of table was asked
// for too: one table at a time, and the same one again simply counts anew.
std::optional<std::string> takePeriodOption(const PeriodKind& kind, const char* argument,
                                            RunRequest& request) {
  // Returns the problem's text, or nothing on success. The request is changed only after both
  // checks have passed.
  auto count = parseCount(argument, kind.most);
  if (!count) {
    return "invalid number of " + std::string(kind.option) + " '" + argument + "': give 1 to " +
           std::to_string(kind.most);
  }
  // Kinds are compared by address, so `kind` must be the row in periodKinds itself and not a copy.
  // "--days=3 --days=5" leaves 5, while "--days=3 --weeks=2" is refused.
  if (request.table != nullptr && request.table != &kind)
    return periodOptionNames() + " cannot be used together";
  request.table = &kind;
  request.periods = *count;
  return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies{"tallyboard"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  // getopt wants writable, zero-terminated strings and may reorder the pointers, so it works on
  // copies. The pointers are taken once `copies` is complete, since growing it could move the
  // strings. The first entry stands in the program name's place, which getopt skips, and the
  // closing null is not counted in argc.
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (auto& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  CommandLine line;
  bool dateGiven = false, yesterdayGiven = false, help = false, version = false;
  optind = 0;  // glibc: start afresh, so the parse can be run more than once
  // Keeps getopt from printing messages of its own; optionProblem words them instead. The ':' that
  // opens the option string below belongs to this: it makes a missing argument come back as ':'
  // rather than '?'.
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv.data(), ":d:o:hV", longOptions().table.data(),
                               nullptr)) != -1;) {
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
      case formatOption: {
        // The lookup gives null for a name that is no form's, and the message then lists those
        // there are.
        const DataForm* form = dataFormNamed(optarg);
        if (!form)
          return usageError(std::string("invalid format '") + optarg + "': give " + formNames());
        line.request.form = form;
        break;
      }
      case logsOption:
        if (*optarg == '\0')
          return usageError("invalid log directory '': give the directory the logs are in");
        line.request.logDirectory = optarg;
        break;
      case 'o':
        if (*optarg == '\0') return usageError("invalid output file '': give the file to write");
        line.request.outputFile = optarg;
        break;
      case topOption: {
        auto count = parseCount(optarg, maxBusiestDays);
        if (!count) {
          return usageError(std::string("invalid number of busiest days '") + optarg +
                            "': give 1 to " + std::to_string(maxBusiestDays));
        }
        line.request.top = *count;
        break;
      }
      case titleOption:
        if (*optarg == '\0') return usageError("invalid title '': give the board's name");
        line.request.title = optarg;
        break;
      case 'h':
        // Only noted here, so a bad value later on the line still makes the whole line a usage
        // error, even after --help.
        help = true;
        break;
      case 'V':
        version = true;
        break;
      default:
        if (const PeriodKind* kind = periodKindOf(c)) {
          if (auto problem = takePeriodOption(*kind, optarg, line.request))
            return usageError(*problem);
          break;
        }
        return usageError(optionProblem(c, optopt, argv[optind - 1]));
    }
  }
  if (dateGiven && yesterdayGiven)
    return usageError("--date and --yesterday cannot be used together");
  // parseCount accepts nothing below 1, so any --top that was taken passes the first test.
  if (line.request.top > 0 && line.request.table == nullptr)
    return usageError("--top ranks the days of a range: give " + periodOptionNames(" or ") +
                      " too");
  // Without --format the ranking goes into the bulletins, so there is no form to check.
  if (line.request.top > 0 && line.request.form && !line.request.form->ranksDays) {
    return usageError("--top is for the bulletins and the forms " + rankingFormNames() +
                      ": not --format=" + std::string(line.request.form->name));
  }
  // Has to come before the checks below that ask for Action::run: these are waived for help and
  // version, whereas the clashes above are reported even then. With both given, help wins.
  if (help)
    line.action = CommandLine::Action::help;
  else if (version)
    line.action = CommandLine::Action::version;
  line.request.day = dateGiven        ? DayChoice::given
                     : yesterdayGiven ? DayChoice::yesterday
                                      : DayChoice::today;
  // By the end of the options glibc has moved the other words behind them, so BASE may be typed
  // before an option. The words are kept separately and in order; having none is not an error
  // here.
  for (int i = optind; i < argc; ++i) line.request.baseWords.emplace_back(argv[i]);
  // Needs a form that is a page, so a title is refused with the bulletins as well as with the
  // other forms.
  if (!line.request.title.empty() && !(line.request.form && line.request.form->isPage) &&
      line.action == CommandLine::Action::run)
    return usageError("--title names the board on the page of --format=html alone");
  if (line.request.form && !line.request.baseWords.empty() &&
      line.action == CommandLine::Action::run)
    return usageError("--format prints the counts on stdout and writes no bulletin: give no BASE");
  if (!line.request.form && !line.request.outputFile.empty() &&
      line.action == CommandLine::Action::run)
    return usageError("--output writes the counts of --format: give --format too");
  return line;
}

// Reads `named` rather than the table: the table also holds the kept abbreviations and the closing
// row, whose null name cannot be made into a string.
std::vector<std::string> longOptionNames() {
  std::vector<std::string> names;
  for (const option& o : longOptions().named) names.emplace_back(o.name);
  return names;
}

std::string usageText() {
  // The order matters, as the pieces refer to what follows them. The second piece must remain a
  // std::string, because two character arrays cannot be added.
  return usageLead + periodOptionLines() + usageBeforeForms + formLines() + usageOfOutput +
         usageAfterForms;
}

// TALLYBOARD_VERSION must be a macro for a string literal, since the two are joined at compile
// time.
std::string programAndVersion() { return "tallyboard " TALLYBOARD_VERSION; }

std::string versionText() { return programAndVersion() + "\n"; }

}  // namespace tallyboard
