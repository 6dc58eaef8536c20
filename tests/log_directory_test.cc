// --logs: the logs looked for in a directory of their own, as a cron line or
// a service runs it without a cd; BASE stays relative to where it starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testing/binary_run.h"
#include "tests/testing/fake_services.h"

namespace tallyboard::testing {
namespace {

namespace fs = std::filesystem;

const std::string twoLogons = "++ (0012) user42 Logon 3 - Node 1\r\n++ (0013) user7 Logon 1\r\n";

// A board's logs and bulletin directory, and a home to start the run in.
struct Board {
  ScratchDirectory scratch;
  fs::path logs = scratch.path() / "board" / "logs";
  fs::path gfiles = scratch.path() / "board" / "gfiles";
  fs::path home = scratch.path() / "home";
  Board() {
    for (const auto& directory : {logs, gfiles, home}) fs::create_directories(directory);
    writeFile(logs / "122194.LOG", twoLogons);
  }
  BinaryResult run(std::vector<std::string> arguments) const {
    return BinaryRun(std::move(arguments)).run(home);
  }
};

// The Callers bar of a plain day chart: one block a logon.
std::size_t callersBlocks(const fs::path& plain) {
  std::string bulletin = readFile(plain);
  std::size_t bar = bulletin.find("Callers \xB3");
  if (bar == std::string::npos) return 0;
  std::size_t start = bar + 9;
  return bulletin.find("\r\n", start) - start;
}

struct LogsCase {
  std::string logs;   // relative to the board's home; empty: the logs' absolute path
  std::string base;   // relative to the board's home; empty: the absolute one in gfiles
  std::string plain;  // the plain bulletin it writes, relative to the scratch directory
};

void PrintTo(const LogsCase& c, std::ostream* out) {
  *out << "[" << c.logs << "] [" << c.base << "]";
}

class LogsFromDir : public ::testing::TestWithParam<LogsCase> {};

TEST_P(LogsFromDir, TheBulletinsGoWhereBaseSaysFromWhereTheRunStarts) {
  Board board;
  writeFile(board.home / "122194.LOG", "++ not the board's log\r\n");
  std::string logs = GetParam().logs.empty() ? board.logs.string() : GetParam().logs;
  std::string base = GetParam().base.empty() ? (board.gfiles / "today").string() : GetParam().base;
  BinaryResult result = board.run({"--logs=" + logs, base});
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(callersBlocks(board.scratch.path() / GetParam().plain), 2u);
  EXPECT_FALSE(fs::exists(board.logs / "TODAY.ASC"));
}

INSTANTIATE_TEST_SUITE_P(
    LogDirectory, LogsFromDir,
    ::testing::Values(LogsCase{"../board/logs", "today", "home/TODAY.ASC"},
                      LogsCase{"", "../board/gfiles/today", "board/gfiles/TODAY.ASC"},
                      LogsCase{"../board/logs/", "", "board/gfiles/TODAY.ASC"}));

// As from cron with stdin closed and the screen discarded: the walks to
// the log directory and to the bulletins find both as with stdin open.
TEST(LogDirectory, LogsAndBulletinsAreFoundWithStdinClosedAndNoScreen) {
  Board board;
  writeFile(board.home / "122194.LOG", twoLogons);
  for (const fs::path& plain : {board.gfiles / "TODAY.ASC", board.home / "TODAY.ASC"}) {
    std::vector<std::string> arguments{"--date=1994-12-21"};
    if (plain.parent_path() == board.gfiles) {
      arguments.insert(arguments.end(), {"--logs=../board/logs", "../board/gfiles/today"});
    } else {
      arguments.push_back("today");
    }
    BinaryRun run(arguments);
    run.runAs = {"sh", "-c", "exec \"$@\" <&- >/dev/null", "sh"};
    run.fakeClock = false;  // its library would take number 0 for a file of its own
    BinaryResult result = run.run(board.home);
    EXPECT_EQ(result.exitStatus, 0) << plain << ": " << result.errors;
    EXPECT_EQ(callersBlocks(plain), 2u) << plain;
  }
}

// The first count of a table's row, its callers.
std::string callersOn(const std::string& table, const std::string& label) {
  std::size_t row = table.find("\r\n" + label);
  if (row == std::string::npos) return "no row " + label;
  std::size_t start = table.find_first_not_of(' ', table.find('\xB3', row) + 1);
  return table.substr(start, table.find(' ', start) - start);
}

TEST(LogDirectory, ATableAndTheCountsForOtherProgramsTakeEachDaysLogFromDir) {
  Board board;
  writeFile(board.logs / "121994.log", twoLogons + twoLogons);
  BinaryResult result = board.run({"--logs", "../board/logs", "--days=3", "week"});
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  std::string table = readFile(board.home / "WEEK.ASC");
  EXPECT_EQ(callersOn(table, "Mon 12-19"), "4");
  EXPECT_EQ(callersOn(table, "Tue 12-20"), "-");
  EXPECT_EQ(callersOn(table, "Wed 12-21"), "2");

  result = board.run({"--logs=../board/logs", "--days=3", "--format=csv"});
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(result.output.find("\n1994-12-19,1994-12-19,true,1,4,"), std::string::npos)
      << result.output;
  // The run's day is today, whose log the board is still writing.
  EXPECT_NE(result.output.find("\n1994-12-21,1994-12-21,false,1,2,"), std::string::npos)
      << result.output;
}

// Each day's walk to its log lets its descriptors go: a month's table
// takes no more of them than one day.
TEST(LogDirectory, ATableOfAMonthRunsWithinAFewDescriptors) {
  Board board;
  BinaryRun run({"--logs=../board/logs", "--days=31", "month"});
  run.runAs = {"sh", "-c", "ulimit -n 32 && exec \"$@\"", "sh"};
  BinaryResult result = run.run(board.home);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(callersOn(readFile(board.home / "MONTH.ASC"), "Wed 12-21"), "2");
}

struct FailureCase {
  std::string name;
  std::vector<std::string> options;
  std::string message;  // on stderr after "tallyboard: ", and on the screen up to "("
};

// Every message names DIR as it was given.
TEST(LogDirectory, FailuresNameDirAsGiven) {
  for (const FailureCase& c : {
           FailureCase{"missing",
                       {"--logs=../board/nologs"},
                       "Cannot read log directory ../board/nologs: No such file or directory."},
           FailureCase{"missing, as given: from here",
                       {"--logs=./nologs"},
                       "Cannot read log directory ./nologs: No such file or directory."},
           FailureCase{"missing, as given: a slash at its end",
                       {"--logs=../board/nologs/"},
                       "Cannot read log directory ../board/nologs/: No such file or directory."},
           FailureCase{"missing, as given: two slashes",
                       {"--logs=../board//nologs"},
                       "Cannot read log directory ../board//nologs: No such file or directory."},
           FailureCase{"a log linked into a directory that is not there: the log is named",
                       {"--logs=../board/logs", "--date=1994-12-20"},
                       "Cannot read log file ../board/logs/122094.LOG: No such file or directory."},
           FailureCase{"in other letters: DIR is taken as given",
                       {"--logs=../board/LOGS"},
                       "Cannot read log directory ../board/LOGS: No such file or directory."},
           FailureCase{"missing below a missing one",
                       {"--logs=../board/no/logs"},
                       "Cannot read log directory ../board/no/logs: No such file or directory."},
           FailureCase{"a file",
                       {"--logs=../board/logs/122194.LOG"},
                       "Cannot read log directory ../board/logs/122194.LOG: Not a directory."},
           FailureCase{"no log there",
                       {"--logs=../board/gfiles"},
                       "No Log file Found. (no 122194.LOG in ../board/gfiles, in any letter case)"},
           FailureCase{"no log in the range",
                       {"--logs=../board/gfiles", "--days=7"},
                       "No Log file Found. (no log from 121594.LOG to 122194.LOG in "
                       "../board/gfiles, in any letter case)"},
           FailureCase{"a directory for a log",
                       {"--logs=../board", "--date=1994-12-20"},
                       "Cannot read log file ../board/122094.LOG: Is a directory."},
       }) {
    SCOPED_TRACE(c.name);
    Board board;
    fs::create_directory(board.scratch.path() / "board" / "122094.LOG");
    fs::create_symlink("nodir/122094.LOG", board.logs / "122094.LOG");
    std::vector<std::string> arguments = c.options;
    arguments.push_back("today");
    BinaryResult result = board.run(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, "tallyboard: " + c.message + "\n");
    EXPECT_NE(result.output.find(c.message.substr(0, c.message.find(" ("))), std::string::npos);
    EXPECT_EQ(fs::exists(board.home / "TODAY.ANS"), false);
  }
}

}  // namespace
}  // namespace tallyboard::testing
