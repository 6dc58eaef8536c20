/*
 * Checks how command lines are parsed and what the help text says, by comparing whole CommandLine
 * values rather than single fields. Small builders make the expected requests and nest: a base
 * request for a day is wrapped by others that set a table, form, output file, title or log
 * directory. The first test runs a long table of argument lists against such values, exact error
 * texts included. The others walk the tables of data forms, period kinds and released options, so
 * that rows added there are checked without a new case here.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tallyboard {

// GoogleTest finds this printer by argument-dependent lookup when a comparison fails, so it has to
// stand in CommandLine's own namespace; inside the unnamed one below it would not be found.
void PrintTo(const CommandLine& line, std::ostream* out) {
  // Table and form are null when not asked for, so each is tested before its name is read and
  // shows as "none" instead.
  const RunRequest& r = line.request;
  *out << "action " << static_cast<int>(line.action) << ", problem [" << line.problem << "], day "
       << static_cast<int>(r.day) << " " << r.givenDay.year << "-" << r.givenDay.month << "-"
       << r.givenDay.day << ", table " << (r.table ? r.table->option : "none") << " of "
       << r.periods << ", form " << (r.form ? r.form->name : "none") << " into [" << r.outputFile
       << "], logs [" << r.logDirectory << "], words";
  // Each word gets its own brackets: one word holding a space, [my board], can be told from two,
  // [my] [board].
  for (const auto& word : r.baseWords) *out << " [" << word << "]";
}

namespace {

// Equality covers every member of the result, so an expected value also states what the parser has
// to leave at its default.
struct ParseCase {
  std::vector<std::string> arguments;
  CommandLine expected;
};

// The empty third member is part of the expectation: a run that is accepted carries no problem
// text.
CommandLine runOf(RunRequest request) { return {CommandLine::Action::run, std::move(request), ""}; }

// Fills the first three members of RunRequest by position: day, givenDay, baseWords. Reordering
// them in the struct breaks this builder and the two after it; the members that follow keep their
// default initializers.
RunRequest onDay(CalendarDate day, std::vector<std::string> words) {
  return {DayChoice::given, day, std::move(words)};
}

// The given day stays at its empty value and is compared too, although only DayChoice::given uses
// it.
RunRequest yesterday(std::vector<std::string> words) {
  return {DayChoice::yesterday, {}, std::move(words)};
}

RunRequest today(std::vector<std::string> words) {
  return {DayChoice::today, {}, std::move(words)};
}

// Keeps the address of kind, and requests compare that pointer, not what it points to. The
// argument therefore has to be the very object the parser refers to; an equal copy would fail the
// comparison and might not outlive the call.
RunRequest table(RunRequest request, const PeriodKind& kind, int periods) {
  request.table = &kind;
  request.periods = periods;
  return request;
}

RunRequest days(RunRequest request, int days) {
  return table(std::move(request), periodKindNamed("day"), days);
}

// Goes around a request that has a table: --top without a range is expected to be a usage error.
RunRequest ranked(RunRequest request, int top) {
  request.top = top;
  return request;
}

// The form is compared by address as well, so it is looked up by name instead of being built here.
RunRequest inForm(RunRequest request, std::string_view form) {
  request.form = dataFormNamed(form);
  return request;
}

// The name is expected just as typed: even "-" stays "-" in the request and gets no special value
// from the parser.
RunRequest into(std::string file, RunRequest request) {
  request.outputFile = std::move(file);
  return request;
}

// Sets the html form along with the title, since a run with a title and any other form, or none,
// is refused. The text is kept raw: "<b>&amp;" is expected back unchanged, with nothing escaped
// while parsing.
RunRequest titled(std::string title, RunRequest request) {
  request.title = std::move(title);
  return inForm(std::move(request), "html");
}

RunRequest logsIn(std::string directory, RunRequest request) {
  request.logDirectory = std::move(directory);
  return request;
}

// For help and version. Words met on the way are still collected: "today --he" yields the help
// action with "today" in its request. Cases that also carry a form, file or title spell out their
// CommandLine instead.
CommandLine only(CommandLine::Action action, std::vector<std::string> words = {}) {
  return {action, today(std::move(words)), ""};
}

// The request is a default one: whatever was gathered before the error has to be dropped. For
// "--date=1994-12-21 --yesterday" neither the date nor the day choice may show in the result.
CommandLine usageError(std::string problem) {
  return {CommandLine::Action::usageError, {}, std::move(problem)};
}

// Begins with the quote that closes the refused value, so a case joins it directly: "invalid date
// '2026-02-30" + badDate.
const std::string badDate = "': give a real day as YYYY-MM-DD, years 1900 to 2099";
// One text for any pair of different period options, whichever two were typed. The same option
// given twice is no conflict: "--days=7 --days=3" means 3.
const CommandLine exclusive =
    usageError("--days, --weeks, --months and --years cannot be used together");
// Expected for a run only: "--format=json --help x" still asks for help and keeps both the form
// and the word.
const CommandLine withBase =
    usageError("--format prints the counts on stdout and writes no bulletin: give no BASE");
const CommandLine withoutPage =
    usageError("--title names the board on the page of --format=html alone");

// All in one process: each parse must start afresh whatever the one before left.
TEST(ParseCommandLine, EveryFormOfEachOption) {
  const CalendarDate day{1994, 12, 21};
  // Rows worth knowing before a change: --y and --ye mean --yesterday though --years starts alike,
  // while --yea can only be --years. --d and --da stay ambiguous between --date and --days.
  // Repeated options take the last value. "01" is a valid count but "007" is not. Parsing goes on
  // after a help or version letter, so -Vh gives help and -hx is an error. After "--", even
  // "--yesterday" is a plain word.
  for (const ParseCase& c : std::vector<ParseCase>{
           {{}, runOf(today({}))},
           {{"today"}, runOf(today({"today"}))},
           {{"my", "board"}, runOf(today({"my", "board"}))},
           {{"-d", "1994-12-21", "x"}, runOf(onDay(day, {"x"}))},
           {{"-d1994-12-21", "x"}, runOf(onDay(day, {"x"}))},
           {{"--date=1994-12-21", "x"}, runOf(onDay(day, {"x"}))},
           {{"--dat", "1994-12-21", "x"}, runOf(onDay(day, {"x"}))},
           {{"today", "-d", "1994-12-21", "two"}, runOf(onDay(day, {"today", "two"}))},
           {{"--yesterday", "x"}, runOf(yesterday({"x"}))},
           {{"x", "--y"}, runOf(yesterday({"x"}))},
           {{"--ye", "x"}, runOf(yesterday({"x"}))},
           {{"--yes", "x"}, runOf(yesterday({"x"}))},
           {{"--years=30", "x"}, runOf(table(today({"x"}), periodKindNamed("year"), 30))},
           {{"--yea", "1", "--yesterday", "x"},
            runOf(table(yesterday({"x"}), periodKindNamed("year"), 1))},
           {{"--years=0"}, usageError("invalid number of years '0': give 1 to 30")},
           {{"--years=31"}, usageError("invalid number of years '31': give 1 to 30")},
           {{"--ye=1"}, usageError("option '--yesterday' doesn't allow an argument")},
           {{"--ya"}, usageError("unrecognized option '--ya'")},
           {{"--years=2", "--months=2", "x"}, exclusive},
           {{"--top=5", "--years=20", "x"},
            runOf(ranked(table(today({"x"}), periodKindNamed("year"), 20), 5))},
           {{"--to", "31", "--format=csv", "--days=2"},
            runOf(ranked(inForm(table(today({}), periodKindNamed("day"), 2), "csv"), 31))},
           {{"--top=0", "--days=2"},
            usageError("invalid number of busiest days '0': give 1 to 31")},
           {{"--top=32", "--days=2"},
            usageError("invalid number of busiest days '32': give 1 to 31")},
           {{"--top=5", "x"},
            usageError("--top ranks the days of a range: give --days, --weeks, "
                       "--months or --years too")},
           {{"--top=5", "--years=20", "--format=html"},
            runOf(ranked(inForm(table(today({}), periodKindNamed("year"), 20), "html"), 5))},
           {{"--top=5", "--years=20", "--format=openmetrics"},
            usageError("--top is for the bulletins and the forms json, csv and html: not "
                       "--format=openmetrics")},
           {{"--days=7", "week"}, runOf(days(today({"week"}), 7))},
           {{"--days", "31", "month"}, runOf(days(today({"month"}), 31))},
           {{"--days=01", "--yesterday", "x"}, runOf(days(yesterday({"x"}), 1))},
           {{"--days=7", "--days=3", "x"}, runOf(days(today({"x"}), 3))},
           {{"--weeks=53", "x"}, runOf(table(today({"x"}), periodKindNamed("week"), 53))},
           {{"--we", "1", "x"}, runOf(table(today({"x"}), periodKindNamed("week"), 1))},
           {{"--months=24", "x"}, runOf(table(today({"x"}), periodKindNamed("month"), 24))},
           {{"--mo=3", "--months=1", "x"}, runOf(table(today({"x"}), periodKindNamed("month"), 1))},
           {{"--format=json"}, runOf(inForm(today({}), "json"))},
           {{"--fo", "csv", "--weeks=2", "-d1994-12-21"},
            runOf(inForm(table(onDay(day, {}), periodKindNamed("week"), 2), "csv"))},
           {{"--format=csv", "--format=json"}, runOf(inForm(today({}), "json"))},
           {{"--format=json", "--help", "x"},
            {CommandLine::Action::help, inForm(today({"x"}), "json"), ""}},
           {{"--format=json", "-o", "c.json"}, runOf(into("c.json", inForm(today({}), "json")))},
           {{"-oc.csv", "--format=csv"}, runOf(into("c.csv", inForm(today({}), "csv")))},
           {{"--fo=csv", "--output=/a b"}, runOf(into("/a b", inForm(today({}), "csv")))},
           {{"--o", "-", "--fo=csv"}, runOf(into("-", inForm(today({}), "csv")))},
           {{"-o", "a", "--format=csv", "-ob"}, runOf(into("b", inForm(today({}), "csv")))},
           {{"-o", "c.json", "--help"}, {CommandLine::Action::help, into("c.json", today({})), ""}},
           {{"-o", "c.json"},
            usageError("--output writes the counts of --format: give --format too")},
           {{"--output=c.json", "today"},
            usageError("--output writes the counts of --format: give --format too")},
           {{"--format=json", "--output="},
            usageError("invalid output file '': give the file to write")},
           {{"--format=json", "-o"}, usageError("option requires an argument -- 'o'")},
           {{"--format=json", "--out"}, usageError("option '--output' requires an argument")},
           {{"--format=html", "--title", "Dark Realm BBS", "--months=2"},
            runOf(titled("Dark Realm BBS", table(today({}), periodKindNamed("month"), 2)))},
           {{"--ti=<b>&amp;", "--format=html"}, runOf(titled("<b>&amp;", today({})))},
           {{"--format=html"}, runOf(inForm(today({}), "html"))},
           {{"--title=a", "--title=b", "--format=html", "--help"},
            {CommandLine::Action::help, titled("b", today({})), ""}},
           {{"--logs=/home/bbs/logs", "today"}, runOf(logsIn("/home/bbs/logs", today({"today"})))},
           {{"x", "--logs", "../logs", "--yesterday"}, runOf(logsIn("../logs", yesterday({"x"})))},
           {{"--l=a", "--logs=b", "x"}, runOf(logsIn("b", today({"x"})))},
           {{"--", "-x"}, runOf(today({"-x"}))},
           {{"--date=1994-12-21", "--", "--yesterday"}, runOf(onDay(day, {"--yesterday"}))},
           {{"-h"}, only(CommandLine::Action::help)},
           {{"today", "--he"}, only(CommandLine::Action::help, {"today"})},
           {{"-V"}, only(CommandLine::Action::version)},
           {{"--vers"}, only(CommandLine::Action::version)},
           {{"-Vh"}, only(CommandLine::Action::help)},
           {{"-v"}, usageError("invalid option -- 'v'")},
           {{"-hx"}, usageError("invalid option -- 'x'")},
           {{"--HELP"}, usageError("unrecognized option '--HELP'")},
           {{"--=x"}, usageError("unrecognized option '--=x'")},
           {{"---x"}, usageError("unrecognized option '---x'")},
           {{"--help=me"}, usageError("option '--help' doesn't allow an argument")},
           {{"--y=1"}, usageError("option '--yesterday' doesn't allow an argument")},
           {{"--he=me"}, usageError("option '--help' doesn't allow an argument")},
           {{"x", "--dat"}, usageError("option '--date' requires an argument")},
           {{"x", "--l"}, usageError("option '--logs' requires an argument")},
           {{"-d"}, usageError("option requires an argument -- 'd'")},
           {{"x", "--date"}, usageError("option '--date' requires an argument")},
           {{"x", "--logs"}, usageError("option '--logs' requires an argument")},
           {{"--logs=", "x"},
            usageError("invalid log directory '': give the directory the logs are in")},
           {{"--da=2026-12-22", "x"},
            usageError("option '--da' is ambiguous; possibilities: '--date' '--days'")},
           {{"--d", "7", "x"},
            usageError("option '--d' is ambiguous; possibilities: '--date' '--days'")},
           {{"-d", "2026-02-30"}, usageError("invalid date '2026-02-30" + badDate)},
           {{"-d", "21-12-1994"}, usageError("invalid date '21-12-1994" + badDate)},
           {{"-d", "1899-12-31"}, usageError("invalid date '1899-12-31" + badDate)},
           {{"-d", "2100-01-01"}, usageError("invalid date '2100-01-01" + badDate)},
           {{"--date=1994-12-21", "--yesterday"},
            usageError("--date and --yesterday cannot be used together")},
           {{"--days=0"}, usageError("invalid number of days '0': give 1 to 31")},
           {{"--days=32"}, usageError("invalid number of days '32': give 1 to 31")},
           {{"--days=007"}, usageError("invalid number of days '007': give 1 to 31")},
           {{"--days=-1"}, usageError("invalid number of days '-1': give 1 to 31")},
           {{"--days="}, usageError("invalid number of days '': give 1 to 31")},
           {{"--weeks=0"}, usageError("invalid number of weeks '0': give 1 to 53")},
           {{"--weeks=54"}, usageError("invalid number of weeks '54': give 1 to 53")},
           {{"--months=0"}, usageError("invalid number of months '0': give 1 to 24")},
           {{"--months=25"}, usageError("invalid number of months '25': give 1 to 24")},
           {{"--days=7", "--weeks=2", "x"}, exclusive},
           {{"--weeks=2", "--months=2", "x"}, exclusive},
           {{"--months=2", "--days=2", "x"}, exclusive},
           {{"--format=html", "--title="}, usageError("invalid title '': give the board's name")},
           {{"--title=Dark Realm BBS", "x"}, withoutPage},
           {{"--format=json", "--title=Dark Realm BBS"}, withoutPage},
           {{"--format=html", "x"}, withBase},
           {{"--format=json", "x"}, withBase},
           {{"x", "--days=2", "--format=csv"}, withBase},
       }) {
    // Brackets keep empty arguments and inner spaces visible, so a failure in this one long loop
    // can be traced to its row.
    std::string shown;
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    EXPECT_EQ(parseCommandLine(c.arguments), c.expected) << shown;
  }
}

// The forms a usage error offers, and those --help shows, are the rows of
// the table: a row added is offered without another word.
TEST(ParseCommandLine, AnUnknownFormIsRefusedNamingEveryFormOfTheTable) {
  const std::string help = usageText();
  // Wrong case, an empty value and a mere start of a name: unlike option names, form names are
  // neither abbreviated nor matched without regard to case.
  for (const char* typed : {"xml", "JSON", "", "jso"}) {
    CommandLine line = parseCommandLine({std::string("--format=") + typed});
    ASSERT_EQ(line.action, CommandLine::Action::usageError) << typed;
    const std::string lead = std::string("invalid format '") + typed + "': give ";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. It has to stop the test on failure, because the next step cuts off lead.size()
    // characters.
    ASSERT_EQ(line.problem.rfind(lead, 0), 0u) << line.problem;
    // Only the text after "give " is searched for form names, so the echo of what was typed cannot
    // count as an offer.
    std::string offered = line.problem.substr(lead.size());
    for (const DataForm& form : dataForms) {
      const std::string name(form.name);
      EXPECT_NE(offered.find(name), std::string::npos) << line.problem;
      // The blank before and the two after pick out the name as an entry of its own, not as part
      // of a longer word.
      EXPECT_NE(help.find(" " + name + "  "), std::string::npos) << name;
      EXPECT_NE(help.find(std::string(form.usageLine) + "\n"), std::string::npos) << name;
      // Compares with the address of the table's row, which is why the loop takes each form by
      // reference; a copy would have another address.
      EXPECT_EQ(parseCommandLine({"--format=" + name}).request.form, &form);
    }
  }
  // Measures each line up to its newline, which is not counted: 79 characters pass and 80 fail.
  // Text after a last newline would not be measured.
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(UsageText, APeriodOptionsWordsStandInTheirColumnLineByLine) {
  // Looks for one unbroken block, so the order of the three options, their ranges, the line breaks
  // and the indent of continued lines are all fixed. Changing a limit or the wording of a period
  // kind means changing this text too.
  EXPECT_NE(usageText().find(
                "      --days=N           a table of the N days (1 to 31) that end with the day,\n"
                "                         one row of numbers each, instead of the day's chart\n"
                "      --weeks=N          a table of the N weeks (1 to 53, Monday to Sunday)\n"
                "                         that end with the one holding the day\n"
                "      --months=N         a table of the N months (1 to 24) likewise\n"),
            std::string::npos)
      << usageText();
}

TEST(UsageText, NamesEveryPeriodOptionWithItsRange) {
  const std::string usage = usageText();
  for (const PeriodKind& kind : periodKinds) {
    const std::size_t line = usage.find("      --" + std::string(kind.option) + "=N  ");
    // Has to end the test when the option is absent: searches starting from npos both return npos,
    // and the comparison below would then pass.
    ASSERT_NE(line, std::string::npos) << kind.option;
    // Both searches start at the option's line and must meet at the same place, so the first range
    // after it is its own. For --weeks, "(1 to 53" has to be that first "(1 to "; a matching range
    // further down does not count.
    EXPECT_EQ(usage.find("(1 to " + std::to_string(kind.most), line), usage.find("(1 to ", line))
        << kind.option;
  }
}

// Each abbreviation a released option took (a start of its name that no
// other released option shares) still means that option, whatever options
// came after it: a cron line may hold one. Each is given the arguments
// any option takes, and must do what its full name does.
TEST(ParseCommandLine, EveryAbbreviationAReleasedOptionTookKeepsItsMeaning) {
  const std::vector<std::string> names = longOptionNames();
  int checked = 0;
  for (std::string_view released : releasedLongOptions) {
    ASSERT_NE(std::find(names.begin(), names.end(), released), names.end()) << released;
    // Goes through the proper starts only; the full name is what they are compared with.
    for (std::size_t length = 1; length < released.size(); ++length) {
      const std::string_view start = released.substr(0, length);
      bool shared = false;
      // A start counts as shared when another released option begins with it: "da" fits both date
      // and days and is skipped, "dat" fits date alone and is checked. An option shorter than the
      // start gives its whole name from substr and so cannot match. Newer options are left out on
      // purpose: they must not take a start away.
      for (std::string_view other : releasedLongOptions)
        shared = shared || (other != released && other.substr(0, length) == start);
      if (shared) continue;
      // Among these each released option finds a form it accepts: none for yesterday, help and
      // version, 1 for the counts, then a date, a format and a directory. The other pairings end
      // in errors, which are compared as well.
      for (const std::string argument : {"", "=1", "=1994-12-21", "=json", "=a/b"}) {
        const std::string full = "--" + std::string(released) + argument;
        const std::string abbreviated = "--" + std::string(start) + argument;
        // Error texts have to agree too, so a message about an abbreviated option must give its
        // full name: --y=1 is reported as '--yesterday'.
        EXPECT_EQ(parseCommandLine({abbreviated}), parseCommandLine({full})) << abbreviated;
        ++checked;
      }
    }
  }
  // Keeps the test from passing on nothing, as it would if the list were empty or every start were
  // shared.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tallyboard
