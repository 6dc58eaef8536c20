// The real binary as a nightly job runs it: options, a chosen day, and
// failures that reach whoever reads the error output.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "driver/command_line.h"
#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/held_log.h"

namespace tallyboard::testing {
namespace {

// Runs the real program as a child process and checks what its caller can see: exit status,
// standard output, standard error and the files left behind. Each test makes its ScratchDirectory
// first, because the relative names used afterwards resolve inside it, and passes the same path to
// the run. A run given no clock or date counts 1994-12-21, so 122194.LOG, named MMDDYY, is the
// usual log. Tests that must act while the program is running hold its log with HeldLog between
// start and finish instead of calling run.
const std::string oneLogon = "++ (0012) user42 Logon 3 - Node 1\r\n";
// Titles are compared whole, so the 23 spaces are part of the expected layout and not just
// decoration.
const std::string titleLead = std::string(23, ' ') + "BBS Usage Statistics for ";
// The SGR sequence for bold red on black; the colour bulletin's title line opens with it, before
// the padding.
const std::string ansiRed = "\x1b[1;31;40m";

// The listing includes dotfiles, so a stray hidden temporary would show up in it as well as a
// bulletin.
std::vector<std::string> directoryNames() {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename());
  // directory_iterator promises no order, and callers compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Line 2 of a bulletin: the chart's title.
std::string titleLine(const std::string& bulletin) {
  // Steps over the first CRLF. In "ab\r\ncd\r\n" the find gives 2, so start is 4; the next CRLF is
  // at 6 and the length taken is 6 - 4 = 2, "cd".
  std::size_t start = bulletin.find("\r\n") + 2;
  return bulletin.substr(start, bulletin.find("\r\n", start) - start);
}

// Equality also covers the end of the line: a trailing blank, or a colour reset before the CRLF,
// would fail here.
void expectBothTitled(const std::string& base, const std::string& dateText) {
  EXPECT_EQ(titleLine(readFile(base + ".ASC")), titleLead + dateText);
  EXPECT_EQ(titleLine(readFile(base + ".ANS")), ansiRed + titleLead + dateText);
}

// The problem leaves out the "tallyboard: " prefix and the --help hint, which the test adds
// because they are the same for every case.
struct UsageErrorCase {
  std::vector<std::string> arguments;
  std::string problem;  // the first line of stderr
};

// GoogleTest finds this by argument-dependent lookup when it names a failing case. The brackets
// keep an empty argument, or one containing spaces, visible.
void PrintTo(const UsageErrorCase& c, std::ostream* out) {
  for (const auto& argument : c.arguments) *out << "[" << argument << "]";
}

class UsageErrors : public ::testing::TestWithParam<UsageErrorCase> {};

TEST_P(UsageErrors, ExitTwoWithOneLineOnStderrAndNothingElse) {
  ScratchDirectory scratch;
  // The day's log is there so that a run which carried on despite the bad option would have
  // something to count, and would leave bulletins for the listing below to catch.
  writeFile("122194.LOG", oneLogon);
  BinaryResult result = BinaryRun(GetParam().arguments).run(scratch.path());
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "tallyboard: " + GetParam().problem + "\nTry 'tallyboard --help'.\n");
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"122194.LOG"});
}

// Several cases put the bad option after the base word, since options are recognised there too.
// "--da" fails because it begins both --date and --days, and in "--days week" the next word is
// taken as the number, leaving 'week' as the invalid value.
INSTANTIATE_TEST_SUITE_P(
    Options, UsageErrors,
    ::testing::Values(
        UsageErrorCase{{"-v"}, "invalid option -- 'v'"},
        UsageErrorCase{{"today", "-x"}, "invalid option -- 'x'"},
        UsageErrorCase{{"--HELP"}, "unrecognized option '--HELP'"},
        UsageErrorCase{{"--logs=", "today"},
                       "invalid log directory '': give the directory the logs are in"},
        UsageErrorCase{{"--da=2026-12-22", "today"},
                       "option '--da' is ambiguous; possibilities: '--date' '--days'"},
        UsageErrorCase{{"--help=me"}, "option '--help' doesn't allow an argument"},
        UsageErrorCase{{"today", "--yesterday=1"},
                       "option '--yesterday' doesn't allow an argument"},
        UsageErrorCase{{"today", "-d"}, "option requires an argument -- 'd'"},
        UsageErrorCase{{"today", "--date"}, "option '--date' requires an argument"},
        UsageErrorCase{
            {"--date=2026-02-30", "today"},
            "invalid date '2026-02-30': give a real day as YYYY-MM-DD, years 1900 to 2099"},
        UsageErrorCase{
            {"-d", "21-12-1994", "today"},
            "invalid date '21-12-1994': give a real day as YYYY-MM-DD, years 1900 to 2099"},
        UsageErrorCase{
            {"-d", "2100-01-01", "today"},
            "invalid date '2100-01-01': give a real day as YYYY-MM-DD, years 1900 to 2099"},
        UsageErrorCase{
            {"--date=1994-12-2x", "today"},
            "invalid date '1994-12-2x': give a real day as YYYY-MM-DD, years 1900 to 2099"},
        UsageErrorCase{{"--date=1994-12-20", "--yesterday", "today"},
                       "--date and --yesterday cannot be used together"},
        // What was typed is quoted, control bytes and all: one line, no escape.
        UsageErrorCase{{"-d", "2026-01-01\n", "today"},
                       "invalid date '2026-01-01?': give a real day as YYYY-MM-DD, years 1900 to "
                       "2099"},
        UsageErrorCase{{"--\x1b[2Jcolour"}, "unrecognized option '--?[2Jcolour'"},
        UsageErrorCase{{"--days=0", "week"}, "invalid number of days '0': give 1 to 31"},
        UsageErrorCase{{"--days=32", "week"}, "invalid number of days '32': give 1 to 31"},
        UsageErrorCase{{"--days=x", "week"}, "invalid number of days 'x': give 1 to 31"},
        UsageErrorCase{{"--days", "week"}, "invalid number of days 'week': give 1 to 31"},
        UsageErrorCase{{"--weeks=0", "week"}, "invalid number of weeks '0': give 1 to 53"},
        UsageErrorCase{{"--months=25", "week"}, "invalid number of months '25': give 1 to 24"},
        UsageErrorCase{{"--days=7", "--weeks=2", "week"},
                       "--days, --weeks, --months and --years cannot be used together"},
        UsageErrorCase{{"--format=json", "today"},
                       "--format prints the counts on stdout and writes no bulletin: give no BASE"},
        UsageErrorCase{{"-o", "TODAY.ANS", "today"},
                       "--output writes the counts of --format: give --format too"},
        UsageErrorCase{{"--format=yaml"},
                       "invalid format 'yaml': give json, csv, html or openmetrics"},
        UsageErrorCase{{"-d", "1899-12-31", "today"},
                       "invalid date '1899-12-31': give a real day as YYYY-MM-DD, years 1900 to "
                       "2099"}));

// Help wins even when a base is given, and "--he" is accepted because only one long option begins
// that way.
TEST(Options, HelpAndVersionInEveryFormPaintNothingAndTouchNoFile) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", oneLogon);
  // Only the first list spells out its type: the loop deduces its element type from that one, and
  // the bare braces convert to it.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"-h"}, {"--help"}, {"today", "--help"}, {"--he"}}) {
    BinaryResult result = BinaryRun(arguments).run(scratch.path());
    EXPECT_EQ(result.exitStatus, 0) << arguments[0];
    // rfind with position 0 can match only at the very start, so this is a prefix test that
    // doesn't search the rest of the text.
    EXPECT_EQ(result.output.rfind("Usage: tallyboard [OPTION]... BASE\n", 0), 0u) << arguments[0];
    EXPECT_EQ(result.errors, "");
  }
  for (const char* option : {"-V", "--version"}) {
    BinaryResult result = BinaryRun({option}).run(scratch.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, versionText()) << option;
    EXPECT_EQ(result.output.rfind("tallyboard 1.", 0), 0u) << option;
  }
  // One check after all six runs is enough, as a file written by any of them would still be here.
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"122194.LOG"});
}

// As with any Unix tool, text that cannot be written out is a failure.
TEST(Options, HelpAndVersionThatCannotBeWrittenExitOne) {
  ScratchDirectory scratch;
  for (const char* option : {"--help", "--version"}) {
    BinaryRun run({option});
    // The last "sh" becomes $0, so "$@" is exactly the command that follows. Every write to
    // /dev/full fails with ENOSPC; only stdout is redirected, so the message can still reach
    // stderr.
    run.runAs = {"sh", "-c", "exec \"$@\" >/dev/full", "sh"};
    BinaryResult result = run.run(scratch.path());
    EXPECT_EQ(result.exitStatus, 1) << option;
    EXPECT_EQ(result.errors,
              "tallyboard: Cannot write to standard output: No space left on device.\n");
  }
}

struct BaseCase {
  std::vector<std::string> arguments;
  std::string bulletin;  // the plain bulletin the run writes
};

// The words left after option parsing are joined with single spaces and upper-cased: "today",
// "two" around a -d gives TODAY TWO. After "--" even "--yesterday" is a word.
TEST(Options, WordsAfterTheOptionsFormTheBulletinBase) {
  for (const BaseCase& c :
       {BaseCase{{"--", "-x"}, "-X.ASC"}, BaseCase{{"my", "board"}, "MY BOARD.ASC"},
        BaseCase{{"--date=1994-12-21", "--", "--yesterday"}, "--YESTERDAY.ASC"},
        BaseCase{{"today", "-d", "1994-12-21", "two"}, "TODAY TWO.ASC"}}) {
    // A new directory for each case, so a bulletin of an earlier one cannot satisfy the check.
    ScratchDirectory scratch;
    writeFile("122194.LOG", oneLogon);
    BinaryResult result = BinaryRun(c.arguments).run(scratch.path());
    EXPECT_EQ(result.exitStatus, 0) << c.bulletin << ": " << result.errors;
    EXPECT_TRUE(std::filesystem::exists(c.bulletin)) << c.bulletin;
  }
}

// The log name holds two digits of the year, so 1900 and 2099 become 00 and 99; the four-digit
// title shows that the century was kept.
TEST(Options, TheFirstAndLastDaysATwoDigitYearCanNameAreTaken) {
  ScratchDirectory scratch;
  writeFile("010100.LOG", oneLogon);
  writeFile("123199.LOG", oneLogon);
  EXPECT_EQ(BinaryRun({"--date=1900-01-01", "first"}).run(scratch.path()).exitStatus, 0);
  expectBothTitled("FIRST", "01-01-1900");
  EXPECT_EQ(BinaryRun({"--date=2099-12-31", "last"}).run(scratch.path()).exitStatus, 0);
  expectBothTitled("LAST", "12-31-2099");
}

TEST(Options, DatePicksThatDaysLogAndTitlesBothBulletins) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", oneLogon);
  // Three logons here against one in the log of the clock's own day, so the count tells which file
  // was read.
  writeFile("030596.log", oneLogon + oneLogon + oneLogon);
  // The short form carries its value attached, without a space.
  for (const char* form : {"--date=1996-03-05", "-d1996-03-05"}) {
    BinaryResult result = BinaryRun({form, "today"}).run(scratch.path());
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    expectBothTitled("TODAY", "03-05-1996");
    EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 3}})) << "the chosen day";
  }
}

// The day a run counts, from the clock where it runs: today or, with
// --yesterday, the day before. Where the local day is not the day in UTC,
// the log and the title follow the local one, as for date(1).
struct DayCase {
  std::vector<std::string> options;
  std::string timeZone;
  // Read in timeZone, not in UTC.
  std::string now;  // local time there
  std::string log;
  std::string dateText;
};

// Without a printer GoogleTest would describe a failing case by its raw bytes.
void PrintTo(const DayCase& c, std::ostream* out) {
  for (const auto& option : c.options) *out << option << " ";
  *out << c.timeZone << " " << c.now;
}

class DayOfTheRun : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayOfTheRun, NamesTheLogAndTitlesTheBulletins) {
  ScratchDirectory scratch;
  // This is the only log present, so a run that picks another day finds none and fails.
  writeFile(GetParam().log, oneLogon + oneLogon);
  std::vector<std::string> arguments = GetParam().options;
  arguments.push_back("night");
  BinaryRun run(arguments, GetParam().now);
  run.timeZone = GetParam().timeZone;
  BinaryResult result = run.run(scratch.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  expectBothTitled("NIGHT", GetParam().dateText);
  EXPECT_EQ(chartBars(readFile("NIGHT.ASC")), barsOf({{"Callers", 2}}));
}

// The UTC cases step back over a year's end, a leap and a common February, and a 30-day month. In
// the last case a run going by UTC, where it is still the 21st, would look for the 20th.
INSTANTIATE_TEST_SUITE_P(
    Options, DayOfTheRun,
    ::testing::Values(
        DayCase{{"--yesterday"}, "UTC", "2025-01-01 00:05:00", "123124.LOG", "12-31-2024"},
        DayCase{{"--yesterday"}, "UTC", "2024-03-01 00:05:00", "022924.LOG", "02-29-2024"},
        DayCase{{"--yesterday"}, "UTC", "2023-03-01 00:05:00", "022823.log", "02-28-2023"},
        DayCase{{"--yesterday"}, "UTC", "2026-05-01 23:59:00", "043026.LOG", "04-30-2026"},
        // 09:00 on the 22nd in Auckland is still the 21st in UTC.
        DayCase{{}, "Pacific/Auckland", "1994-12-22 09:00:00", "122294.LOG", "12-22-1994"},
        // 20:00 on the 21st in Los Angeles is already the 22nd in UTC.
        DayCase{{}, "America/Los_Angeles", "1994-12-21 20:00:00", "122194.LOG", "12-21-1994"},
        DayCase{{"--yesterday"},
                "Pacific/Auckland",
                "1994-12-22 09:00:00",
                "122194.LOG",
                "12-21-1994"}));

// The log is opened on 12-21; the run goes on past midnight before it is read.
TEST(OneDatePerRun, AScanHeldAcrossMidnightTitlesWithTheDayItCounted) {
  ScratchDirectory scratch;
  // Made before the run starts, so that the program finds this log and waits on it until release
  // supplies the text.
  HeldLog log;
  BinaryRun run({"today"}, "1994-12-21 23:59:58");
  run.start(scratch.path());
  // Sleeping before the log is open could let the program choose its day after midnight, and the
  // test would then prove nothing.
  ASSERT_TRUE(log.waitForReader());
  // From 23:59:58, 2.5 seconds bring the run's clock past midnight to at least 00:00:00.5 on
  // 12-22.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  log.release(oneLogon);
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  expectBothTitled("TODAY", "12-21-1994");
}

// Each trapped failure reaches stderr once, as one line, its names in
// printable ASCII; the log looked for and its directory go to stderr only,
// the screen keeping its fixed message; a run that succeeds says nothing.
TEST(FailureReport, StderrSaysWhatFailedOnceInPrintableText) {
  struct Case {
    std::string log;
    std::vector<std::string> arguments;
    std::string errors;  // "DIR" stands for the scratch directory
    std::string notOnScreen;
  };
  // The cases are a missing log, a missing directory, a directory name with bytes E9 and 7F, each
  // shown as one '?', and a run that succeeds.
  for (const Case& c : std::vector<Case>{
           {"122094.LOG",
            {"today"},
            "tallyboard: No Log file Found. (no 122194.LOG in DIR, in any letter case)\n",
            "122194"},
           {"122194.LOG",
            {"nope/today"},
            "tallyboard: Cannot create a file in directory nope: No such file or directory.\n",
            ""},
           {"122194.LOG",
            {"caf\xe9\x7f/today"},
            "tallyboard: Cannot create a file in directory caf??: No such file or directory.\n",
            ""},
           {"122194.LOG", {"today"}, "", ""},
       }) {
    SCOPED_TRACE(c.arguments[0]);
    ScratchDirectory scratch;
    writeFile(c.log, oneLogon);
    BinaryResult result = BinaryRun(c.arguments).run(scratch.path());
    // The expected status follows from the text: a case without an error message must exit 0.
    EXPECT_EQ(result.exitStatus, c.errors.empty() ? 0 : 1);
    std::string errors = c.errors;
    // The scratch path differs from run to run, so it can be filled in only now.
    if (auto at = errors.find("DIR"); at != std::string::npos)
      errors.replace(at, 3, std::filesystem::current_path().string());
    EXPECT_EQ(result.errors, errors);
    // An empty string is found at position 0 of any text, so a case with nothing to exclude has to
    // skip this check.
    if (!c.notOnScreen.empty()) {
      EXPECT_EQ(result.output.find(c.notOnScreen), std::string::npos)
          << "the screen keeps its fixed message";
    }
  }
}

// Under nohup a hang-up is ignored, and stays ignored.
TEST(FailureReport, ASignalIgnoredAtTheStartStaysIgnored) {
  ScratchDirectory scratch;
  HeldLog log;
  BinaryRun run({"today"});
  // nohup sets SIGHUP to ignored and then executes the program in the same process, so the pid
  // from start is the program's own.
  run.runAs = {"nohup"};
  pid_t pid = run.start(scratch.path());
  // The signal must arrive once the program is well under way, after any signal setup it does
  // before opening the log.
  ASSERT_TRUE(log.waitForReader());
  ::kill(pid, SIGHUP);
  log.release(oneLogon);
  BinaryResult result = run.finish();
  // Zero means that no signal ended the run; the bulletin then shows that it finished its work.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(std::filesystem::exists("TODAY.ASC"));
}

// No log is written, so the run fails. With both streams on one output the painted message is
// enough, and the "tallyboard:" line is left out.
TEST(FailureReport, OnOneOutputTheMessageIsPaintedOnce) {
  ScratchDirectory scratch;
  BinaryRun run({"today"});
  run.stderrIntoStdout = true;
  BinaryResult result = run.run(scratch.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.output.find("tallyboard:"), std::string::npos);
  EXPECT_NE(result.output.find("No Log file Found."), std::string::npos);
}

}  // namespace
}  // namespace tallyboard::testing
