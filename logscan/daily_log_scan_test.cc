#include "logscan/daily_log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/failure.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/line_count.h"

namespace tallyboard {
namespace {

using testing::LineCount;
using testing::ScratchDirectory;
using testing::writeFile;

TEST(DailyLogName, MonthDayAndTwoDigitYear) {
  EXPECT_EQ(dailyLogName("07-04-1996"), "070496.LOG");
  EXPECT_EQ(dailyLogName("01-15-2001"), "011501.LOG");
  EXPECT_EQ(dailyLogName("05-01-2000"), "050100.LOG");
}

struct Scan {
  std::string dateText = "12-21-1994";
  PosixFileSystem files;
  LineCount progress;

  UsageTallies run() { return scanDailyLog(files, dateText, progress); }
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

// Counters stop at the top on both paths: lines taken by the block, and
// lines that a NUL leaves to the reader.
TEST(ScanDailyLog, EveryCounterStopsAt32767) {
  for (const char* lineEnd : {"\r\n", "\0\r\n"}) {
    ScratchDirectory scratch;
    std::string log;
    const std::string line =
        std::string("++ Hung up X- P+ D- U+ N+") + std::string(lineEnd, lineEnd[0] ? 2 : 3);
    for (int n = 0; n < 65541; ++n) log += line;
    writeFile("122194.LOG", log);
    Scan scan;
    EXPECT_EQ(scan.run(), (UsageTallies{32767, 32767, 32767, 32767, 32767, 32767, 32767}))
        << lineEnd[0];
    EXPECT_EQ(scan.banners(), 65541u);
  }
}

// The line that crosses the end of what was read ahead goes to the reader;
// the lines after it are plain again and must go back to the block.
TEST(ScanDailyLog, PlainLinesGoBackToTheBlockAfterEachReadAhead) {
  ScratchDirectory scratch;
  std::string log;
  while (log.size() < (4 << 20)) log += "++ (0012) user42 Logon 3 - Node 1\r\n";
  writeFile("122194.LOG", log);
  Scan scan;
  EXPECT_EQ(scan.run().callers, 32767);
  EXPECT_LT(scan.progress.oneByOne, 4 * 64u) << "of " << scan.progress.lines << " lines";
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

// Opened, in its small letters, for reading: the faulty file system
// refuses that open as a log of another user's would be refused.
TEST(ScanDailyLog, UnreadableLogSaysWhy) {
  ScratchDirectory scratch;
  writeFile("122194.log", "++\r\n");
  PosixFileSystem real;
  testing::FaultyFileSystem counting(real);
  LineCount counted;
  scanDailyLog(counting, "12-21-1994", counted);
  const auto& names = counting.callNames();
  auto firstRead = std::find(names.begin(), names.end(), "read");
  int openForReading = static_cast<int>(
      names.rend() - std::find(std::make_reverse_iterator(firstRead), names.rend(), "openAt"));
  testing::FaultyFileSystem files(real, openForReading);
  LineCount progress;
  try {
    scanDailyLog(files, "12-21-1994", progress);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Cannot read log file 122194.log: Permission denied.");
  }
}

}  // namespace
}  // namespace tallyboard
