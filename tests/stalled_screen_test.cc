// A screen that nobody reads, or reads slowly, and a log that keeps the
// scan waiting: the real binary, its screen decoded by a terminal emulator.
#include <gtest/gtest.h>

#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/held_log.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard::testing {
namespace {

// Enough lines for more frames than a small pipe holds.
std::string busyLog() {
  std::string log;
  for (int n = 0; n < 20000; ++n) log += n % 3 ? "D- downloaded FILE.ZIP\r\n" : "++ logon\r\n";
  return log;
}

// 6,667 logons and 13,333 downloads: two full bars.
const ChartBars busyBars = barsOf({{"Callers", 67}, {"DNLoads", 67}});

// The busy day's run, started with its screen a pipe of 4 KiB.
BinaryRun startOnASmallPipe(const ScratchDirectory& scratch) {
  writeFile("122194.LOG", busyLog());
  BinaryRun run({"today"});
  run.outputPipeBytes = 4096;
  run.start(scratch.path());
  return run;
}

TEST(StalledScreen, APipeNobodyReadsHoldsUpNeitherTheBulletinsNorTheEnd) {
  ScratchDirectory scratch;
  BinaryRun run = startOnASmallPipe(scratch);
  ASSERT_TRUE(run.endsWithin(30)) << "the run waits for a screen nobody reads";
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), busyBars);
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

TEST(StalledScreen, AReaderThatLagsStillSeesTheWholeScreenWithDone) {
  ScratchDirectory scratch;
  BinaryRun run = startOnASmallPipe(scratch);
  run.readSlowly(1024, 5);
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  VtermScreen screen;
  screen.feed(result.output);
  EXPECT_EQ(screen.text(1, 1, 76), std::string(76, '-'));
  EXPECT_EQ(screen.text(23, 1, 21), "WRITING ANSI BULLETIN");
  EXPECT_EQ(screen.text(23, 60, 5), "DONE!");
  EXPECT_EQ(screen.cursorRow(), 24);
}

TEST(SlowLog, BannersOfTheLinesReadShowWhileTheLogKeepsTheScanWaiting) {
  ScratchDirectory scratch;
  HeldLog log;
  BinaryRun run({"today"});
  run.start(scratch.path());
  ASSERT_TRUE(log.waitForReader());
  log.feed("++ logon\r\n++ logon\r\n");
  EXPECT_TRUE(run.waitForOutput("Brambleco")) << "no banner while the log is held";
  log.release("D- download\r\n");
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  VtermScreen screen;
  screen.feed(result.output);
  EXPECT_EQ(screen.text(23, 60, 5), "DONE!");
  std::string plain = readFile("TODAY.ASC");
  EXPECT_NE(plain.find("Callers \xB3\xB1\xB1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tallyboard::testing
