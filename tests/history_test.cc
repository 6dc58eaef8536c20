// The table of several days through the real binary, in scratch
// directories of hand-made logs whose counts are known.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/testing/binary_run.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard::testing {
namespace {

const std::string logon = "++ (0012) user42 Logon 3 - Node 1\r\n";
const std::string hangUp = "   Hung up after 5 minutes\r\n";
const std::string door = "X- ran external program\r\n";
const std::string message = "P+ posted on General\r\n";
const std::string download = "D- downloaded FILE0007.ZIP\r\n";
const std::string upload = "U+ uploaded GAME.ZIP\r\n";
const std::string newUser = "N+ New user\r\n";

std::string times(int n, const std::string& line) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += line;
  return lines;
}

std::vector<std::string> linesOf(const std::string& bulletin) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bulletin.size();) {
    std::size_t end = bulletin.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF at the end";
      break;
    }
    lines.push_back(bulletin.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A row as a caller reads it: the label, then seven right-aligned numbers.
std::string row(const std::string& label, const std::vector<std::string>& counts) {
  std::ostringstream text;
  text << label << std::string(10 - label.size(), ' ') << '\xB3';
  for (const auto& count : counts) text << std::string(9 - count.size(), ' ') << count;
  return text.str();
}

const std::vector<std::string> noLog(7, "-");

std::string withoutColourPrefixes(std::string text) {
  for (std::size_t at; (at = text.find('\x1b')) != std::string::npos;) text.erase(at, 10);
  return text;
}

// 12-16 to 12-22-2026: two busy days, a lower-case log, an empty one and a
// day without a log.
void writeWeek() {
  writeFile("121626.LOG", times(3, logon) + hangUp + times(2, door) + message + download +
                              "D- downloaded QWK packet\r\n" + upload + newUser);
  writeFile("121726.log", times(2, logon) + "E+ sent e-mail\r\n");
  writeFile("121826.LOG", "");
  writeFile("122026.LOG", times(40000, logon) + times(5, newUser));
  writeFile("122126.LOG", logon);
  writeFile("122226.LOG", times(7, upload) + "U+ uploaded REP packet\r\n");
}

BinaryResult runWeek(const std::string& days = "--days=7") {
  return BinaryRun({"--date=2026-12-22", days, "week"}).run(".");
}

TEST(History, AWeekOfLogsIsOneRowOfNumbersADayAndTheirTotal) {
  ScratchDirectory scratch;
  writeWeek();
  BinaryResult result = runWeek();
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  std::vector<std::string> lines = linesOf(readFile("WEEK.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 7u + 2u + 2u);
  EXPECT_EQ(lines[0], "\x01L");
  EXPECT_EQ(lines[1], std::string(15, ' ') + "BBS Usage Statistics for 12-16-2026 to 12-22-2026");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], std::string(10, ' ') + "\xB3" + "  Callers  C-Drops    Doors Messages" +
                          "  DNLoads  UPLoads New User");
  EXPECT_EQ(lines[4], std::string(10, '\xC4') + "\xC5" + std::string(63, '\xC4'));
  EXPECT_EQ(lines[5], row("Wed 12-16", {"3", "1", "2", "1", "1", "1", "1"}));
  EXPECT_EQ(lines[6], row("Thu 12-17", {"2", "0", "0", "1", "0", "0", "0"}));
  EXPECT_EQ(lines[7], row("Fri 12-18", {"0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[8], row("Sat 12-19", noLog));
  EXPECT_EQ(lines[9], row("Sun 12-20", {"40000", "0", "0", "0", "0", "0", "5"}));
  EXPECT_EQ(lines[10], row("Mon 12-21", {"1", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[11], row("Tue 12-22", {"0", "0", "0", "0", "0", "7", "0"}));
  EXPECT_EQ(lines[12], lines[4]);
  EXPECT_EQ(lines[13], row("Total", {"40006", "1", "2", "2", "1", "8", "6"}));
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15],
            "     Drawn by tallyboard from the day's activity log; a utility for sysops");
}

// 40,000 logons, past what 16 bits hold: exact in the table above, a full
// bar and no more in the day's chart.
TEST(History, TheDayChartOfABusyDayCapsItsBar) {
  ScratchDirectory scratch;
  writeWeek();
  ASSERT_EQ(BinaryRun({"--date=2026-12-20", "day"}).run(".").exitStatus, 0);
  std::vector<std::string> lines = linesOf(readFile("DAY.ASC"));
  EXPECT_EQ(lines[6], "Callers \xB3" + std::string(67, '\xB1'));
  EXPECT_EQ(lines[18], "New User\xB3" + std::string(5, '\xB1'));
}

TEST(History, ThePlainTableIsTheColourOneWithoutItsPrefixes) {
  ScratchDirectory scratch;
  writeWeek();
  ASSERT_EQ(runWeek().exitStatus, 0);
  std::string colour = readFile("WEEK.ANS");
  std::string plain = readFile("WEEK.ASC");
  EXPECT_EQ(withoutColourPrefixes(colour), plain);
  EXPECT_NE(colour, plain);
  std::vector<std::string> lines = linesOf(colour);
  EXPECT_EQ(lines[1].substr(0, 10), "\x1b[1;31;40m");
  EXPECT_EQ(lines[3].substr(0, 10), "\x1b[1;37;40m");
  EXPECT_EQ(lines[4].substr(0, 10), "\x1b[1;30;40m");
  EXPECT_EQ(lines[5].substr(0, 10), "\x1b[1;33;40m");
  EXPECT_NE(lines[5].find("\x1b[1;36;40m        3"), std::string::npos) << lines[5];
  EXPECT_EQ(lines.back().substr(0, 10), "\x1b[0;37;40m");
  for (const auto& line : linesOf(plain)) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(plain.find('\x1a'), std::string::npos);
}

TEST(History, OneDayAndAMonthAcrossTheYearsEnd) {
  ScratchDirectory scratch;
  writeFile("011527.LOG", times(2, logon));
  writeFile("123126.log", times(9, door));
  ASSERT_EQ(BinaryRun({"--date=2027-01-15", "--days=1", "day"}).run(".").exitStatus, 0);
  std::vector<std::string> day = linesOf(readFile("DAY.ASC"));
  EXPECT_EQ(day[1], std::string(15, ' ') + "BBS Usage Statistics for 01-15-2027 to 01-15-2027");
  EXPECT_EQ(day[5], row("Fri 01-15", {"2", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(day[7], row("Total", {"2", "0", "0", "0", "0", "0", "0"}));

  ASSERT_EQ(BinaryRun({"--date=2027-01-15", "--days=31", "month"}).run(".").exitStatus, 0);
  std::vector<std::string> month = linesOf(readFile("MONTH.ASC"));
  ASSERT_EQ(month.size(), 1u + 4u + 31u + 2u + 2u);
  EXPECT_EQ(month[1], std::string(15, ' ') + "BBS Usage Statistics for 12-16-2026 to 01-15-2027");
  EXPECT_EQ(month[5], row("Wed 12-16", noLog));
  EXPECT_EQ(month[20], row("Thu 12-31", {"0", "0", "9", "0", "0", "0", "0"}));
  EXPECT_EQ(month[21], row("Fri 01-01", noLog));
  EXPECT_EQ(month[35], row("Fri 01-15", {"2", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(month[37], row("Total", {"2", "0", "9", "0", "0", "0", "0"}));
}

// 31 days of 32,767 logons add up past what 16 bits hold.
TEST(History, TotalsAreNotCapped) {
  ScratchDirectory scratch;
  std::string full = times(32767, "++\r\n");
  for (int day = 1; day <= 31; ++day) {
    char name[16];
    std::snprintf(name, sizeof name, "01%02d27.LOG", day);
    writeFile(name, full);
  }
  ASSERT_EQ(BinaryRun({"--date=2027-01-31", "--days=31", "month"}).run(".").exitStatus, 0);
  std::vector<std::string> month = linesOf(readFile("MONTH.ASC"));
  EXPECT_EQ(month[37], row("Total", {"1015777", "0", "0", "0", "0", "0", "0"}));
}

TEST(History, WithoutAnyLogInTheRangeTheRunFailsAndKeepsTheOldBulletins) {
  ScratchDirectory scratch;
  writeFile("122326.LOG", logon);  // the day after the range
  writeFile("WEEK.ANS", "old colour");
  writeFile("WEEK.ASC", "old plain");
  BinaryResult result = runWeek();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "tallyboard: No Log file Found. (no log from 121626.LOG to 122226.LOG in " +
                std::filesystem::current_path().string() + ", in any letter case)\n");
  VtermScreen screen;
  screen.feed(result.output);
  EXPECT_NE(screen.rowText(4).find("No Log file Found."), std::string::npos);
  EXPECT_EQ(readFile("WEEK.ANS"), "old colour");
  EXPECT_EQ(readFile("WEEK.ASC"), "old plain");
}

TEST(History, ALogThatCannotBeReadInTheMiddleFailsTheRunAndNamesIt) {
  ScratchDirectory scratch;
  writeWeek();
  std::filesystem::create_directory("121926.LOG");
  writeFile("WEEK.ANS", "old colour");
  writeFile("WEEK.ASC", "old plain");
  BinaryResult result = runWeek();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, "tallyboard: Cannot read log file 121926.LOG: Is a directory.\n");
  EXPECT_EQ(readFile("WEEK.ANS"), "old colour");
  EXPECT_EQ(readFile("WEEK.ASC"), "old plain");
}

// The banner sequence goes on from one log to the next: the screen is the
// one a single log of all their lines gives.
TEST(History, TheBannersOverThreeLogsAreThoseOfOneLogOfAllTheirLines) {
  ScratchDirectory scratch;
  std::filesystem::create_directories("three");
  std::filesystem::create_directories("one");
  std::string first = times(5, logon), second = times(3, door), third = times(4, newUser);
  writeFile("three/122026.LOG", first);
  writeFile("three/122126.LOG", second);
  writeFile("three/122226.LOG", third);
  writeFile("one/122226.LOG", first + second + third);
  BinaryResult three = BinaryRun({"--date=2026-12-22", "--days=3", "t"}).run("three");
  BinaryResult one = BinaryRun({"--date=2026-12-22", "t"}).run("one");
  ASSERT_EQ(three.exitStatus, 0);
  ASSERT_EQ(one.exitStatus, 0);
  VtermScreen threeLogs, oneLog;
  threeLogs.feed(three.output);
  oneLog.feed(one.output);
  int banners = 0;
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(threeLogs.rowText(r), oneLog.rowText(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(threeLogs.cell(r, c).foreground, oneLog.cell(r, c).foreground) << r << "," << c;
      banners += threeLogs.cell(r, c).character == 'B';
    }
  }
  EXPECT_GT(banners, 0);
}

}  // namespace
}  // namespace tallyboard::testing
