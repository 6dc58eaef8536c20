// A screen that nobody reads, or reads slowly, and a log that keeps the
// scan waiting: the real binary, its screen decoded by a terminal emulator.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/byte_sink.h"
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

// The busy day's run, started with its screen a pipe of 4 KiB.
BinaryRun startOnASmallPipe(const ScratchDirectory& scratch) {
  writeFile("122194.LOG", busyLog());
  BinaryRun run({"today"});
  run.outputPipeBytes = 4096;
  run.start(scratch.path());
  return run;
}

// Once a frame has waited its stalledScreenNs in vain, the scan goes on
// without waiting for the screen again while the screen takes nothing. The
// log comes in batches, each read only once the one before has been, and
// each with banners enough for a frame: a batch that took half a stall to
// be read was held up by the screen.
TEST(StalledScreen, APipeNobodyReadsHoldsUpTheScanOnceAndNeitherTheBulletinsNorTheEnd) {
  constexpr int batches = 12;
  ScratchDirectory scratch;
  HeldLog log;
  BinaryRun run({"today"});
  run.outputPipeBytes = 4096;
  pid_t pid = run.start(scratch.path());
  ASSERT_TRUE(log.waitForReader());
  std::string batch;
  for (int n = 0; n < 100; ++n) batch += "++ logon\r\n";
  int heldUp = 0;
  for (int n = 0; n < batches && heldUp <= 1; ++n) {
    long long before = bytesReadBy(pid);
    auto fed = std::chrono::steady_clock::now();
    log.feed(batch);
    for (long long read = before; read >= 0 && read < before + static_cast<long long>(batch.size());
         read = bytesReadBy(pid)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (std::chrono::steady_clock::now() - fed > std::chrono::nanoseconds(stalledScreenNs / 2)) {
      ++heldUp;
    }
  }
  EXPECT_LE(heldUp, 1) << "the scan waited for a screen nobody reads again and again";
  log.release("");
  ASSERT_TRUE(run.endsWithin(30)) << "the run waits for a screen nobody reads";
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_GT(chartBars(readFile("TODAY.ASC"))["Callers"], 0);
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

// A run as another user than the terminal's (the board's user, its
// terminal root's) cannot open a description of the terminal of its own,
// so it writes in blocking chunks, each after a poll for room: however
// slowly the terminal takes them, a frame waits about a second in all, not
// a second for every chunk.
TEST(StalledScreen, ASlowTerminalOfAnotherUserHoldsAFrameASecondInAllNotEachChunk) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv: a terminal of root's and the run as nobody";
  }
  ScratchDirectory scratch;
  ASSERT_EQ(::chown(".", 65534, 65534), 0);
  writeFile("122194.LOG", busyLog());
  BinaryRun run({"--date=1994-12-21", "today"});
  run.fakeClock = false;  // the clock library's shared memory is not nobody's to open
  run.onTerminal = true;
  run.fullTerminal = true;
  run.runAs = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  auto began = std::chrono::steady_clock::now();
  run.start(scratch.path());
  run.readSlowly(64, 100);
  auto took = std::chrono::steady_clock::now() - began;
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_GT(chartBars(readFile("TODAY.ASC"))["Callers"], 0);
  // The pause and about a second each for the frame that stalled and the
  // last one: 3 s, where a second for every chunk takes 11 s.
  EXPECT_LT(took, std::chrono::seconds(7));
}

// The day's run, its log a FIFO that the test feeds.
class SlowLog : public ::testing::Test {
 protected:
  void SetUp() override { run.start(scratch.path()); }
  ScratchDirectory scratch;
  HeldLog log;
  BinaryRun run{{"today"}};
};

TEST_F(SlowLog, BannersOfTheLinesReadShowWhileTheLogKeepsTheScanWaiting) {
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

// The open of a FIFO waits for its writer, here until the test has seen
// the whole header on the screen.
TEST_F(SlowLog, TheHeaderShowsWhileTheOpenOfTheLogWaitsForItsWriter) {
  bool shown = run.waitForOutput([](std::string_view output) {
    VtermScreen screen;
    screen.feed(output);
    return screen.text(3, 1, 76) == std::string(76, '-');
  });
  EXPECT_TRUE(shown) << "no whole header while the open of the log waits";
  ASSERT_TRUE(log.waitForReader());
  log.release("++ logon\r\n");
  EXPECT_EQ(run.finish().exitStatus, 0);
}

// A log that keeps coming in, a line every 5 ms as a busy board writes it:
// the banners of what was read show while lines still arrive, not only
// once a read finds the log quiet for a frame's time.
struct SteadyFeed {
  bool bannerShown = false;
  bool lull = false;  // a line came 10 ms or more after the one before
};

// A fresh run's log fed a line every 5 ms, for 20 s at the least, until
// the screen shows a banner or ten seconds have gone by.
SteadyFeed feedSteadilyUntilABanner() {
  ScratchDirectory scratch;
  HeldLog log;
  BinaryRun run({"today"});
  run.start(scratch.path());
  EXPECT_TRUE(log.waitForReader());
  std::atomic<bool> enough{false};
  std::atomic<bool> lull{false};
  std::thread board([&] {
    auto last = std::chrono::steady_clock::now();
    for (int n = 0; n < 4000 && !enough; ++n) {
      log.feed("++ logon\r\n");
      auto now = std::chrono::steady_clock::now();
      if (now - last >= std::chrono::milliseconds(10)) lull = true;
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  SteadyFeed feed;
  feed.bannerShown = run.waitForOutput("Brambleco");
  enough = true;
  board.join();
  feed.lull = lull;
  log.release("");
  EXPECT_EQ(run.finish().exitStatus, 0);
  return feed;
}

// After a lull a banner may have come from the wait for the log alone, so
// only a feed without one tells; a busy machine may take a few tries.
TEST(SteadyLog, BannersShowWhileTheLinesStillComeIn) {
  for (int attempt = 1; attempt <= 10; ++attempt) {
    SteadyFeed feed = feedSteadilyUntilABanner();
    if (feed.lull && feed.bannerShown) continue;
    EXPECT_TRUE(feed.bannerShown) << "no banner within ten seconds of lines coming in";
    return;
  }
  FAIL() << "each of ten feeds had a lull before the banner: none tells";
}

// A pipe that another writer floods as well, both writing through one
// non-blocking description: a write that finds it full for a moment waits
// for room, and whoever reads it sees the whole run to its end.
TEST(StalledScreen, APipeAnotherWriterFloodsTooStillShowsTheRunToItsEnd) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  BinaryRun run({"today"});
  run.outputPipeBytes = 4096;
  run.floodsOnRoom = 4;
  run.start(scratch.path());
  // A page at a time with pauses, so the flood stays in the pipe for the
  // run's write to meet.
  run.readSlowly(4096, 20);
  BinaryResult result = run.finish();
  EXPECT_GT(std::erase(result.output, BinaryRun::floodByte), 0u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.output.find("DONE!"), std::string::npos) << "the screen was given up";
}

}  // namespace
}  // namespace tallyboard::testing
