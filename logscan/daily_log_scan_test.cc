#include "logscan/daily_log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "logscan/line_reader.h"
#include "platform/failure.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/line_count.h"
#include "tests/testing/sparse_file.h"

namespace tallyboard {
namespace {

using testing::LineCount;
using testing::ScratchDirectory;
using testing::writeFile;

TEST(DailyLogName, MonthDayAndTwoDigitYear) {
  EXPECT_EQ(dailyLogName({1996, 7, 4}), "070496.LOG");
  EXPECT_EQ(dailyLogName({2001, 1, 15}), "011501.LOG");
  EXPECT_EQ(dailyLogName({2000, 5, 1}), "050100.LOG");
  EXPECT_EQ(dailyLogName({1900, 12, 31}), "123100.LOG");
  EXPECT_EQ(dailyLogName({2099, 10, 9}), "100999.LOG");
  EXPECT_THROW(dailyLogName({1899, 12, 31}), Failure) << "two digits would name 1999's log";
}

struct Scan {
  CalendarDate day{1994, 12, 21};
  PosixFileSystem files;
  LineCount progress;

  UsageTallies run() { return scanDailyLog(files, ".", day, progress); }
  std::uint64_t banners() const { return progress.lines; }
};

TEST(ScanDailyLog, CountsEveryLineAndShowsOneBannerPerLine) {
  ScratchDirectory scratch;
  writeFile("122194.LOG",
            "++ (0012) user42 Logon 3 - Node 1\r\n"
            "D- downloaded FILE0007.ZIP from MAIN\r\n"
            "D- downloaded QWK packet\r\n"
            "\r\n"
            "   Hung up after 5 minutes");
  Scan scan;
  UsageTallies tallies = scan.run();
  EXPECT_EQ(tallies, (UsageTallies{1, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(scan.banners(), 5u);
}

// Counts are exact past what 16 bits hold on both paths: lines taken by
// the block, and lines that a NUL leaves to the reader.
TEST(ScanDailyLog, CountsPastSixteenBitsAreExact) {
  for (const char* lineEnd : {"\r\n", "\0\r\n"}) {
    ScratchDirectory scratch;
    std::string log;
    const std::string line =
        std::string("++ Hung up X- P+ D- U+ N+") + std::string(lineEnd, lineEnd[0] ? 2 : 3);
    for (int n = 0; n < 65541; ++n) log += line;
    writeFile("122194.LOG", log);
    Scan scan;
    EXPECT_EQ(scan.run(), (UsageTallies{65541, 65541, 65541, 65541, 65541, 65541, 65541}))
        << lineEnd[0];
    EXPECT_EQ(scan.banners(), 65541u);
  }
}

// The line that crosses the end of what was read ahead goes to the reader;
// the lines after it are plain again and must go back to the block.
TEST(ScanDailyLog, PlainLinesGoBackToTheBlockAfterEachReadAhead) {
  ScratchDirectory scratch;
  std::string log;
  Count lines = 0;
  for (; log.size() < (4 << 20); ++lines) log += "++ (0012) user42 Logon 3 - Node 1\r\n";
  writeFile("122194.LOG", log);
  Scan scan;
  EXPECT_EQ(scan.run().callers, lines);
  EXPECT_LT(scan.progress.oneByOne, 4 * 64u) << "of " << scan.progress.lines << " lines";
}

// LF line ends are known by the first line end, and noted once a log: a
// log whose first line end is a CR keeps its bare LFs as text.
TEST(ScanDailyLog, ALogWithLfLineEndsIsNotedOnceAndReadLineByLine) {
  struct Case {
    std::string log;
    UsageTallies tallies;
    std::uint64_t banners;
    std::vector<std::string> notes;
  };
  std::string manyLines;
  for (int n = 0; n < 5000; ++n) manyLines += "++ a\n";
  const std::string note = "122194.LOG has LF line ends; read line by line";
  const Case cases[] = {
      {manyLines + "N+ b\r\nD- c\r", {5000, 0, 0, 0, 1, 0, 1}, 5002, {note}},
      {"++ a\r\n" + manyLines + "N+ b\r\n", {2, 0, 0, 0, 0, 0, 1}, 2, {}},
      {"++ a\r++ b\n++ c\r", {2, 0, 0, 0, 0, 0, 0}, 2, {}},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    writeFile("122194.LOG", c.log);
    Scan scan;
    EXPECT_EQ(scan.run(), c.tallies) << c.log.substr(0, 12);
    EXPECT_EQ(scan.banners(), c.banners) << c.log.substr(0, 12);
    EXPECT_EQ(scan.progress.notes, c.notes) << c.log.substr(0, 12);
  }
}

TEST(ScanDailyLog, EmptyLogShowsNoBanner) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "\x1a++ after the end\r\n");
  Scan scan;
  EXPECT_EQ(scan.run(), UsageTallies{});
  EXPECT_EQ(scan.banners(), 0u);
}

TEST(ScanDailyLog, FindsTheLogWhateverTheCaseOfItsName) {
  ScratchDirectory scratch;
  writeFile("122194.log", "++\r\n");
  Scan scan;
  EXPECT_EQ(scan.run().callers, 1);

  writeFile("122194.LOG", "N+\r\n");
  EXPECT_EQ(scan.run().newUsers, 1) << "the exact name comes first";
}

TEST(ScanDailyLog, MissingLogIsNoLogFound) {
  ScratchDirectory scratch;
  writeFile("122094.LOG", "++ yesterday\r\n");
  Scan scan;
  try {
    scan.run();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "No Log file Found.");
    EXPECT_EQ(failure.detail(),
              "no 122194.LOG in " + scratch.path().string() + ", in any letter case");
  }
  EXPECT_EQ(scan.banners(), 0u);
}

// The call that opens the first log read: the last open before the first read.
int openOfTheFirstLogRead(FileSystem& real, const std::function<void(FileSystem&)>& run) {
  std::vector<std::string> calls = testing::callsOfADryRun(real, run);
  calls.resize(static_cast<std::size_t>(testing::numberOfCall(calls, "read")));
  return testing::numberOfCall(calls, "openAt", -1);
}

// Opened, in its small letters, for reading: the faulty file system
// refuses that open as a log of another user's would be refused.
TEST(ScanDailyLog, UnreadableLogSaysWhy) {
  ScratchDirectory scratch;
  writeFile("122194.log", "++\r\n");
  PosixFileSystem real;
  testing::FaultyFileSystem files(real, openOfTheFirstLogRead(real, [](FileSystem& counting) {
                                    LineCount counted;
                                    scanDailyLog(counting, ".", {1994, 12, 21}, counted);
                                  }));
  LineCount progress;
  try {
    scanDailyLog(files, ".", {1994, 12, 21}, progress);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Cannot read log file 122194.log: Permission denied.");
  }
}

// The questions a log's reads ask of it besides the reads themselves.
struct CountedQuestions : PosixFileSystem {
  off_t seek(int fd, off_t offset, int whence) override {
    ++seeks;
    return PosixFileSystem::seek(fd, offset, whence);
  }
  int waitForInput(int fd, int timeoutMs) override {
    ++waits;
    return PosixFileSystem::waitForInput(fd, timeoutMs);
  }
  int seeks = 0;
  int waits = 0;
};

// Of regular files, only one that takes fewer blocks than its size is
// asked where its holes are, and none is waited for: its reads never block.
TEST(ScanDailyLog, OnlyALogWithFewerBlocksThanBytesIsAskedForHolesAndNoneIsWaitedFor) {
  ScratchDirectory scratch;
  const std::string line = "++ (0012) user42 Logon 3 - Node 1\r\n";
  std::string dense;
  while (dense.size() < (1 << 17)) dense += line;
  writeFile("122194.LOG", dense);
  CountedQuestions files;
  LineCount progress;
  EXPECT_EQ(scanDailyLog(files, ".", {1994, 12, 21}, progress).callers, dense.size() / line.size());
  EXPECT_EQ(files.seeks, 0) << "a log with all its blocks";
  EXPECT_EQ(files.waits, 0);
  std::filesystem::remove("122194.LOG");
  std::string noHoles = testing::writeSparseFile("122194.LOG", 1 << 20, {{0, line}});
  if (!noHoles.empty()) GTEST_SKIP() << noHoles;
  EXPECT_EQ(scanDailyLog(files, ".", {1994, 12, 21}, progress).callers, 1u);
  EXPECT_GT(files.seeks, 0) << "a sparse log";
  EXPECT_EQ(files.waits, 0);
}

std::vector<std::string> namesOf(const std::vector<DayOfHistory>& days) {
  std::vector<std::string> names(days.size());
  std::transform(days.begin(), days.end(), names.begin(),
                 [](const DayOfHistory& day) { return day.logName; });
  return names;
}

// 12-30-2026 to 01-02-2027: a log in small letters, a day without one and
// a log that cannot be read, across the year's end.
TEST(ScanDays, OneDayEachOldestFirstWithTheNameFoundOnDisk) {
  ScratchDirectory scratch;
  writeFile("123026.log", "++\r\n++\r\n");
  std::filesystem::create_directory("010127.LOG");
  writeFile("010227.LOG", "N+\r\nX-\r\n");
  PosixFileSystem files;
  LineCount progress;
  auto days = scanDays(files, ".", {2026, 12, 30}, {2027, 1, 2}, progress);
  ASSERT_EQ(days.size(), 4u);
  EXPECT_EQ(days[0].date, (CalendarDate{2026, 12, 30}));
  EXPECT_EQ(days[1].date, (CalendarDate{2026, 12, 31}));
  EXPECT_EQ(days[2].date, (CalendarDate{2027, 1, 1}));
  EXPECT_EQ(days[3].date, (CalendarDate{2027, 1, 2}));
  EXPECT_EQ(namesOf(days),
            (std::vector<std::string>{"123026.log", "", "010127.LOG", "010227.LOG"}));
  EXPECT_EQ(days[0].tallies, (UsageTallies{2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(days[1].tallies, std::nullopt);
  EXPECT_EQ(days[2].tallies, std::nullopt);
  EXPECT_EQ(days[3].tallies, (UsageTallies{0, 0, 1, 0, 0, 0, 1}));
  for (int i : {0, 1, 3}) EXPECT_EQ(days[i].unreadable, "") << i;
  EXPECT_EQ(days[2].unreadable, "Cannot read log file 010127.LOG: Is a directory.");
  EXPECT_EQ(progress.lines, 4u);
}

// Refused as another user's log would be: the row says why, and the days
// after it are still counted.
TEST(ScanDays, ALogThatMayNotBeOpenedIsADayWithItsReason) {
  ScratchDirectory scratch;
  writeFile("122026.log", "++\r\n");
  writeFile("122126.LOG", "++\r\n");
  PosixFileSystem real;
  auto scan = [](FileSystem& files) {
    LineCount progress;
    return scanDays(files, ".", {2026, 12, 20}, {2026, 12, 21}, progress);
  };
  testing::FaultyFileSystem files(real, openOfTheFirstLogRead(real, scan));
  auto days = scan(files);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].logName, "122026.log");
  EXPECT_EQ(days[0].tallies, std::nullopt);
  EXPECT_EQ(days[0].unreadable, "Cannot read log file 122026.log: Permission denied.");
  EXPECT_EQ(days[1].tallies, (UsageTallies{1, 0, 0, 0, 0, 0, 0}));
}

// A line too long to count leaves the day's count unknown, like a read
// error: its day says so and the next day is counted.
TEST(ScanDays, ALogWithALineTooLongIsADayWithItsReason) {
  ScratchDirectory scratch;
  writeFile("122026.LOG", "++\r\n" + std::string(maxLineBytes + 1, 'x') + "\r\n");
  writeFile("122126.LOG", "++\r\n");
  PosixFileSystem files;
  LineCount progress;
  auto days = scanDays(files, ".", {2026, 12, 20}, {2026, 12, 21}, progress);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].tallies, std::nullopt);
  EXPECT_EQ(days[0].unreadable, "Log file 122026.LOG has a line longer than 32766 bytes.");
  EXPECT_EQ(days[1].tallies, (UsageTallies{1, 0, 0, 0, 0, 0, 0}));
}

// Not the log but where the logs are: no day could be told apart from the
// next, so the whole scan fails.
TEST(ScanDays, ALogDirectoryThatCannotBeReadFailsTheScan) {
  ScratchDirectory scratch;
  writeFile("122026.LOG", "++\r\n");
  PosixFileSystem real;
  testing::FaultyFileSystem files(real, 1);
  LineCount progress;
  try {
    scanDays(files, ".", {2026, 12, 20}, {2026, 12, 21}, progress);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()).rfind("Cannot read log directory .: ", 0), 0u)
        << failure.what();
  }
}

// A log that is there but unreadable is a log found: whether that fails
// the run is the caller's choice.
TEST(ScanDays, ARangeWhoseOnlyLogCannotBeReadIsNoMissingLog) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("122226.LOG");
  PosixFileSystem files;
  LineCount progress;
  auto days = scanDays(files, ".", {2026, 12, 21}, {2026, 12, 22}, progress);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].logName, "");
  EXPECT_EQ(days[1].unreadable, "Cannot read log file 122226.LOG: Is a directory.");
}

std::string noLogDetail(const CalendarDate& first, const CalendarDate& last) {
  ScratchDirectory scratch;
  writeFile("122326.LOG", "++\r\n");  // the day after
  PosixFileSystem files;
  LineCount progress;
  try {
    scanDays(files, ".", first, last, progress);
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "No Log file Found.");
    return failure.detail();
  }
  return "no failure";
}

TEST(ScanDays, WithoutAnyLogTheDetailNamesTheDayOrTheRange) {
  EXPECT_EQ(noLogDetail({2026, 12, 22}, {2026, 12, 22}).substr(0, 14), "no 122226.LOG ");
  EXPECT_EQ(noLogDetail({2026, 12, 16}, {2026, 12, 22}).substr(0, 37),
            "no log from 121626.LOG to 122226.LOG ");
}

TEST(ScanDays, ADayBefore1900IsRefusedBeforeAnyLogIsRead) {
  ScratchDirectory scratch;
  writeFile("010100.LOG", "++\r\n");
  PosixFileSystem files;
  LineCount progress;
  try {
    scanDays(files, ".", {1899, 12, 31}, {1900, 1, 1}, progress);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "The date 12-31-1899 is outside the years 1900 to 2099.");
  }
  EXPECT_EQ(progress.lines, 0u);
}

}  // namespace
}  // namespace tallyboard
