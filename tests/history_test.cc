// The table of several days through the real binary, in scratch
// directories of hand-made logs whose counts are known.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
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

// A row as a caller reads it: the label, and the mark in the blank after it,
// in a column of `labelColumn`, then the cells right-aligned under headings
// two blanks apart (a table of weeks or months has the logs column first).
std::string row(const std::string& label, const std::vector<std::string>& cells, char mark = ' ',
                std::size_t labelColumn = 10) {
  std::vector<std::size_t> widths = {9, 9, 7, 10, 9, 9, 10};
  if (cells.size() == 8)
    widths.insert(widths.begin(), 5);
  else
    widths[0] = 8;
  std::ostringstream text;
  text << label << std::string(labelColumn - 1 - label.size(), ' ') << mark << '\xB3';
  for (std::size_t c = 0; c < cells.size(); ++c)
    text << std::string(widths[c] - cells[c].size(), ' ') << cells[c];
  return text.str();
}

const std::string dayHeadings = std::string(10, ' ') + "\xB3" +
                                " Callers  C-Drops  Doors  Messages  DNLoads  UPLoads  New User";
const std::string periodHeadings = std::string(10, ' ') + "\xB3" +
                                   " Logs  Callers  C-Drops  Doors" +
                                   "  Messages  DNLoads  UPLoads  New User";
const std::string tableCredit =
    "     Drawn by tallyboard from the board's activity logs; a utility for sysops";

const std::vector<std::string> noLog(7, "-");

// Today for the runs whose days are all over: a period that holds today,
// or a day after it, is not over.
const std::string afterEveryRange = "2030-06-01 10:00:00";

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
  return BinaryRun({"--date=2026-12-22", days, "week"}, afterEveryRange).run(".");
}

TEST(History, AWeekOfLogsIsOneRowOfNumbersADayAndTheirTotal) {
  ScratchDirectory scratch;
  writeWeek();
  BinaryResult result = runWeek();
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  std::vector<std::string> lines = bulletinLines(readFile("WEEK.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 7u + 3u + 2u);
  EXPECT_EQ(lines[0], "\x01L");
  EXPECT_EQ(lines[1], std::string(15, ' ') + "BBS Usage Statistics for 12-16-2026 to 12-22-2026");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], dayHeadings);
  EXPECT_EQ(lines[4], std::string(10, '\xC4') + "\xC5" + std::string(62, '\xC4'));
  EXPECT_EQ(lines[5], row("Wed 12-16", {"3", "1", "2", "1", "1", "1", "1"}));
  EXPECT_EQ(lines[6], row("Thu 12-17", {"2", "0", "0", "1", "0", "0", "0"}));
  EXPECT_EQ(lines[7], row("Fri 12-18", {"0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[8], row("Sat 12-19", noLog));
  EXPECT_EQ(lines[9], row("Sun 12-20", {"40000", "0", "0", "0", "0", "0", "5"}));
  EXPECT_EQ(lines[10], row("Mon 12-21", {"1", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[11], row("Tue 12-22", {"0", "0", "0", "0", "0", "7", "0"}));
  EXPECT_EQ(lines[12], lines[4]);
  EXPECT_EQ(lines[13], row("Total", {"40006", "1", "2", "2", "1", "8", "6"}));
  // The mean over the six days with a log, the missing Saturday left out.
  EXPECT_EQ(lines[14], row("Average", {"6667.7", "0.2", "0.3", "0.3", "0.2", "1.3", "1.0"}));
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], tableCredit);
}

// 40,000 logons, past what 16 bits hold: exact in the table above, a full
// bar and no more in the day's chart.
TEST(History, TheDayChartOfABusyDayCapsItsBar) {
  ScratchDirectory scratch;
  writeWeek();
  ASSERT_EQ(BinaryRun({"--date=2026-12-20", "day"}, afterEveryRange).run(".").exitStatus, 0);
  EXPECT_EQ(chartBars(readFile("DAY.ASC")), barsOf({{"Callers", 67}, {"New User", 5}}));
}

TEST(History, ThePlainTableIsTheColourOneWithoutItsPrefixes) {
  ScratchDirectory scratch;
  writeWeek();
  ASSERT_EQ(runWeek().exitStatus, 0);
  std::string colour = readFile("WEEK.ANS");
  std::string plain = readFile("WEEK.ASC");
  EXPECT_EQ(withoutColourPrefixes(colour), plain);
  EXPECT_NE(colour, plain);
  std::vector<std::string> lines = bulletinLines(colour);
  EXPECT_EQ(lines[1].substr(0, 10), "\x1b[1;31;40m");
  EXPECT_EQ(lines[3].substr(0, 10), "\x1b[1;37;40m");
  EXPECT_EQ(lines[4].substr(0, 10), "\x1b[1;30;40m");
  EXPECT_EQ(lines[5].substr(0, 10), "\x1b[1;33;40m");
  EXPECT_NE(lines[5].find("\x1b[1;36;40m       3"), std::string::npos) << lines[5];
  EXPECT_EQ(lines.back().substr(0, 10), "\x1b[0;37;40m");
  for (const auto& line : bulletinLines(plain)) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(plain.find('\x1a'), std::string::npos);
}

TEST(History, OneDayAndAMonthAcrossTheYearsEnd) {
  ScratchDirectory scratch;
  writeFile("011527.LOG", times(2, logon));
  writeFile("123126.log", times(9, door));
  ASSERT_EQ(
      BinaryRun({"--date=2027-01-15", "--days=1", "day"}, afterEveryRange).run(".").exitStatus, 0);
  std::vector<std::string> day = bulletinLines(readFile("DAY.ASC"));
  EXPECT_EQ(day[1], std::string(15, ' ') + "BBS Usage Statistics for 01-15-2027");
  EXPECT_EQ(day[5], row("Fri 01-15", {"2", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(day[7], row("Total", {"2", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(day[8], row("Average", {"2.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}));

  ASSERT_EQ(
      BinaryRun({"--date=2027-01-15", "--days=31", "month"}, afterEveryRange).run(".").exitStatus,
      0);
  std::vector<std::string> month = bulletinLines(readFile("MONTH.ASC"));
  ASSERT_EQ(month.size(), 1u + 4u + 31u + 3u + 2u);
  EXPECT_EQ(month[1], std::string(15, ' ') + "BBS Usage Statistics for 12-16-2026 to 01-15-2027");
  EXPECT_EQ(month[5], row("Wed 12-16", noLog));
  EXPECT_EQ(month[20], row("Thu 12-31", {"0", "0", "9", "0", "0", "0", "0"}));
  EXPECT_EQ(month[21], row("Fri 01-01", noLog));
  EXPECT_EQ(month[35], row("Fri 01-15", {"2", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(month[37], row("Total", {"2", "0", "9", "0", "0", "0", "0"}));
  EXPECT_EQ(month[38], row("Average", {"1.0", "0.0", "4.5", "0.0", "0.0", "0.0", "0.0"}));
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
  ASSERT_EQ(
      BinaryRun({"--date=2027-01-31", "--days=31", "month"}, afterEveryRange).run(".").exitStatus,
      0);
  std::vector<std::string> month = bulletinLines(readFile("MONTH.ASC"));
  EXPECT_EQ(month[37], row("Total", {"1015777", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(month[38], row("Average", {"32767.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}));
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

// Counted by hand during the day, today's log is not whole yet: its row is
// marked as the week that goes on is, and the day before is not.
TEST(History, TodaysRowIsMarkedSoFar) {
  ScratchDirectory scratch;
  writeWeek();
  ASSERT_EQ(BinaryRun({"--days=2", "week"}, "2026-12-22 15:00:00").run(".").exitStatus, 0);
  std::vector<std::string> lines = bulletinLines(readFile("WEEK.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 2u + 3u + 1u + 2u);
  EXPECT_EQ(lines[5], row("Mon 12-21", {"1", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[6], row("Tue 12-22", {"0", "0", "0", "0", "0", "7", "0"}, '*'));
  EXPECT_EQ(lines[11], "* so far: to 12-22-2026");
}

// Run on Thursday 12-31-2026 for a Sunday still to come: the week that
// holds today is not over, whatever day --date names, and the week before
// it is.
TEST(History, AWeekThatHoldsTodayIsNotOverWhenDateNamesALaterDay) {
  ScratchDirectory scratch;
  writeFile("122726.LOG", logon);
  writeFile("123126.LOG", times(2, logon));
  const std::string today = "2026-12-31 15:00:00";
  ASSERT_EQ(BinaryRun({"--date=2027-01-03", "--weeks=2", "weeks"}, today).run(".").exitStatus, 0);
  std::vector<std::string> lines = bulletinLines(readFile("WEEKS.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 2u + 3u + 1u + 2u);
  EXPECT_EQ(lines[5], row("W52 12-21", {"1", "1", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[6], row("W53 12-28", {"1", "2", "0", "0", "0", "0", "0", "0"}, '*'));
  EXPECT_EQ(lines[11], "* so far: to 01-03-2027");
  BinaryResult json =
      BinaryRun({"--date=2027-01-03", "--weeks=2", "--format=json"}, today).run(".");
  ASSERT_EQ(json.exitStatus, 0) << json.errors;
  EXPECT_NE(json.output.find("\"first\": \"2026-12-21\", \"last\": \"2026-12-27\", "
                             "\"complete\": true"),
            std::string::npos)
      << json.output;
  EXPECT_NE(json.output.find("\"first\": \"2026-12-28\", \"last\": \"2027-01-03\", "
                             "\"complete\": false"),
            std::string::npos)
      << json.output;
}

// The table is written all the same, that day's row "?" and left out of
// the Total and the Average; the day's own chart still fails.
TEST(History, ALogThatCannotBeReadInTheMiddleIsLeftOutOfItsRowMarkedAndNamed) {
  ScratchDirectory scratch;
  writeWeek();
  std::filesystem::create_directory("121926.LOG");
  BinaryResult result = runWeek();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors,
            "tallyboard: Cannot read log file 121926.LOG: Is a directory; its row shows ?\n");
  std::vector<std::string> lines = bulletinLines(readFile("WEEK.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 7u + 3u + 3u);
  EXPECT_EQ(lines[8], row("Sat 12-19", std::vector<std::string>(7, "?")));
  EXPECT_EQ(lines[13], row("Total", {"40006", "1", "2", "2", "1", "8", "6"}, '?'));
  EXPECT_EQ(lines[14], row("Average", {"6667.7", "0.2", "0.3", "0.3", "0.2", "1.3", "1.0"}));
  EXPECT_EQ(lines[16], "? a log that could not be read: the row leaves it out");

  // No row shows anything when the table is not written: only the failure.
  result = BinaryRun({"--date=2026-12-22", "--days=7", "nope/week"}, afterEveryRange).run(".");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "tallyboard: Cannot create a file in directory nope: No such file or directory.\n");

  // Its week shows the sums of the four logs read, marked as leaving one out.
  ASSERT_EQ(
      BinaryRun({"--date=2026-12-22", "--weeks=2", "weeks"}, afterEveryRange).run(".").exitStatus,
      0);
  lines = bulletinLines(readFile("WEEKS.ASC"));
  EXPECT_EQ(lines[5], row("W51 12-14", {"4", "40005", "1", "2", "2", "1", "1", "6"}, '?'));
  EXPECT_EQ(lines[6], row("W52 12-21", {"2", "1", "0", "0", "0", "0", "7", "0"}, '*'));
  EXPECT_EQ(lines[8], row("Total", {"6", "40006", "1", "2", "2", "1", "8", "6"}, '?'));
  EXPECT_EQ(lines[12], "? a log that could not be read: the row leaves it out");

  writeFile("DAY.ANS", "old colour");
  result = BinaryRun({"--date=2026-12-19", "day"}, afterEveryRange).run(".");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, "tallyboard: Cannot read log file 121926.LOG: Is a directory.\n");
  EXPECT_EQ(readFile("DAY.ANS"), "old colour");
}

// ISO week 53 of 2026 runs from Mon 12-28 to Sun 01-03; week 1 of 2027
// begins on 01-04. The run's Wednesday is in week 1, which is not over.
TEST(History, TwoWeeksAcrossTheYearsEnd) {
  ScratchDirectory scratch;
  writeFile("122726.LOG", times(50, logon));  // Sunday of week 52
  writeFile("122826.LOG", times(2, logon) + door);
  writeFile("123126.log", times(3, message));
  writeFile("010327.LOG", logon + newUser);
  writeFile("010427.LOG", times(4, upload));
  ASSERT_EQ(
      BinaryRun({"--date=2027-01-06", "--weeks=2", "weeks"}, afterEveryRange).run(".").exitStatus,
      0);
  std::vector<std::string> lines = bulletinLines(readFile("WEEKS.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 2u + 3u + 1u + 2u);
  EXPECT_EQ(lines[1],
            std::string(15, ' ') + "BBS Usage Statistics by Week, 12-28-2026 to 01-06-2027");
  EXPECT_EQ(lines[3], periodHeadings);
  EXPECT_EQ(lines[4], std::string(10, '\xC4') + "\xC5" + std::string(68, '\xC4'));
  EXPECT_EQ(lines[5], row("W53 12-28", {"3", "3", "0", "1", "3", "0", "0", "1"}, ' '));
  EXPECT_EQ(lines[6], row("W01 01-04", {"1", "0", "0", "0", "0", "0", "4", "0"}, '*'));
  EXPECT_EQ(lines[7], lines[4]);
  EXPECT_EQ(lines[8], row("Total", {"4", "3", "0", "1", "3", "0", "4", "1"}, ' '));
  EXPECT_EQ(lines[9], row("Average", {"", "0.8", "0.0", "0.3", "0.8", "0.0", "1.0", "0.3"}, ' '));
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "* so far: to 01-06-2027");
  EXPECT_EQ(lines[12], tableCredit);
  for (const auto& line : lines) EXPECT_LE(line.size(), 79u) << line;
  // Run on its Sunday, the week is over and has no mark.
  ASSERT_EQ(
      BinaryRun({"--date=2027-01-03", "--weeks=1", "weeks"}, afterEveryRange).run(".").exitStatus,
      0);
  lines = bulletinLines(readFile("WEEKS.ASC"));
  EXPECT_EQ(lines[5], row("W53 12-28", {"3", "3", "0", "1", "3", "0", "0", "1"}, ' '));
  ASSERT_EQ(lines.size(), 1u + 4u + 1u + 3u + 2u);
  EXPECT_EQ(lines[10], tableCredit);
}

// Thirteen months back from a March of a leap year: February has its 29th.
TEST(History, ThirteenMonthsAcrossALeapFebruary) {
  ScratchDirectory scratch;
  writeFile("030123.LOG", door);
  writeFile("022824.LOG", logon);
  writeFile("022924.LOG", times(2, logon));
  writeFile("030124.LOG", times(5, newUser));
  writeFile("031024.LOG", newUser);
  writeFile("031124.LOG", times(100, newUser));  // after the run's day
  ASSERT_EQ(BinaryRun({"--date=2024-03-10", "--months=13", "months"}, afterEveryRange)
                .run(".")
                .exitStatus,
            0);
  std::vector<std::string> lines = bulletinLines(readFile("MONTHS.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 13u + 3u + 1u + 2u);
  EXPECT_EQ(lines[1],
            std::string(15, ' ') + "BBS Usage Statistics by Month, 03-01-2023 to 03-10-2024");
  const std::string labels[] = {"Mar 2023", "Apr 2023", "May 2023", "Jun 2023", "Jul 2023",
                                "Aug 2023", "Sep 2023", "Oct 2023", "Nov 2023", "Dec 2023",
                                "Jan 2024", "Feb 2024", "Mar 2024"};
  const std::vector<std::string> noLogs(8, "-");
  // "Mar 2023" is a column narrower than "W53 12-28".
  auto monthRow = [](const std::string& label, char mark, const std::vector<std::string>& cells) {
    return row(label, cells, mark, 9);
  };
  for (int m = 1; m <= 10; ++m) EXPECT_EQ(lines[5 + m], monthRow(labels[m], ' ', noLogs));
  EXPECT_EQ(lines[5], monthRow("Mar 2023", ' ', {"1", "0", "0", "1", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[16], monthRow("Feb 2024", ' ', {"2", "3", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[17], monthRow("Mar 2024", '*', {"2", "0", "0", "0", "0", "0", "0", "6"}));
  EXPECT_EQ(lines[19], monthRow("Total", ' ', {"5", "3", "0", "1", "0", "0", "0", "6"}));
  EXPECT_EQ(lines[20],
            monthRow("Average", ' ', {"", "0.6", "0.0", "0.2", "0.0", "0.0", "0.0", "1.2"}));
  EXPECT_EQ(lines[22], "* so far: to 03-10-2024");
}

// Three years to a March, 2024 a leap year: its 29 February is counted,
// and the year of the run's day is not over.
TEST(History, ThreeYearsAcrossALeapYear) {
  ScratchDirectory scratch;
  writeFile("123123.LOG", times(50, logon));  // the year before the range
  writeFile("010124.LOG", logon);
  writeFile("022924.LOG", times(2, logon) + door);
  writeFile("123124.LOG", newUser);
  writeFile("070425.log", times(3, message));
  writeFile("030126.LOG", upload);
  writeFile("030226.LOG", times(9, upload));  // after the run's day
  BinaryResult result =
      BinaryRun({"--date=2026-03-01", "--years=3", "years"}, afterEveryRange).run(".");
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  std::vector<std::string> lines = bulletinLines(readFile("YEARS.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 3u + 3u + 1u + 2u);
  EXPECT_EQ(lines[1],
            std::string(15, ' ') + "BBS Usage Statistics by Year, 01-01-2024 to 03-01-2026");
  EXPECT_EQ(lines[3], std::string(8, ' ') + periodHeadings.substr(10));
  // "Average" is the widest label.
  auto yearRow = [](const std::string& label, char mark, const std::vector<std::string>& cells) {
    return row(label, cells, mark, 8);
  };
  EXPECT_EQ(lines[5], yearRow("2024", ' ', {"3", "3", "0", "1", "0", "0", "0", "1"}));
  EXPECT_EQ(lines[6], yearRow("2025", ' ', {"1", "0", "0", "0", "3", "0", "0", "0"}));
  EXPECT_EQ(lines[7], yearRow("2026", '*', {"1", "0", "0", "0", "0", "0", "1", "0"}));
  EXPECT_EQ(lines[9], yearRow("Total", ' ', {"5", "3", "0", "1", "3", "0", "1", "1"}));
  EXPECT_EQ(lines[10],
            yearRow("Average", ' ', {"", "0.6", "0.0", "0.2", "0.6", "0.0", "0.2", "0.2"}));
  EXPECT_EQ(lines[12], "* so far: to 03-01-2026");
}

// The five busiest days of the week, busiest first, by callers and then by
// the other events; the day without a log and the unreadable one are not
// ranked.
TEST(History, TheBusiestDaysOfARangeRankedByCallers) {
  ScratchDirectory scratch;
  writeWeek();
  writeFile("121526.LOG", logon);  // the day before the range
  std::filesystem::remove("121826.LOG");
  writeFile("121826.LOG", logon);
  std::filesystem::remove("122126.LOG");
  std::filesystem::create_directory("122126.LOG");
  BinaryResult result =
      BinaryRun({"--date=2026-12-22", "--days=7", "--top=5", "top"}, afterEveryRange).run(".");
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  std::vector<std::string> lines = bulletinLines(readFile("TOP.ASC"));
  ASSERT_EQ(lines.size(), 1u + 4u + 5u + 2u + 2u);
  EXPECT_EQ(lines[1], std::string(15, ' ') + "Busiest days, 12-16-2026 to 12-22-2026");
  EXPECT_EQ(lines[3], std::string(15, ' ') + dayHeadings.substr(10));
  EXPECT_EQ(lines[4], std::string(15, '\xC4') + "\xC5" + std::string(62, '\xC4'));
  EXPECT_EQ(lines[10], lines[4]);
  auto dayRow = [](const std::string& label, const std::vector<std::string>& cells) {
    return row(label, cells, ' ', 15);
  };
  EXPECT_EQ(lines[5], dayRow("Sun 12-20-2026", {"40000", "0", "0", "0", "0", "0", "5"}));
  EXPECT_EQ(lines[6], dayRow("Wed 12-16-2026", {"3", "1", "2", "1", "1", "1", "1"}));
  EXPECT_EQ(lines[7], dayRow("Thu 12-17-2026", {"2", "0", "0", "1", "0", "0", "0"}));
  EXPECT_EQ(lines[8], dayRow("Fri 12-18-2026", {"1", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lines[9], dayRow("Tue 12-22-2026", {"0", "0", "0", "0", "0", "7", "0"}));
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "? a log of the range could not be read: not ranked");
  EXPECT_EQ(lines[13], tableCredit);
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
  BinaryResult three =
      BinaryRun({"--date=2026-12-22", "--days=3", "t"}, afterEveryRange).run("three");
  BinaryResult one = BinaryRun({"--date=2026-12-22", "t"}, afterEveryRange).run("one");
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
