// Two runs writing the same bulletins at once, as the nightly event and a
// sysop by hand may: the second waits for the first and writes its pair
// whole; a lock that another user holds for ever holds no run for long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "driver/program_driver.h"
#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard::testing {
namespace {

// The other run's lock on the bulletins' directory, taken as `user` would take it.
class OtherRunsLock {
 public:
  explicit OtherRunsLock(uid_t user = ::geteuid()) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    holder_ = ::fork();
    if (holder_ == 0) {
      if (user != ::geteuid() && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(2);
      int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      char taken = ::flock(directory, LOCK_EX) == 0 ? 'y' : 'n';
      if (::write(ready[1], &taken, 1) != 1) ::_exit(3);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 'n';
    if (::read(ready[0], &taken, 1) != 1 || taken != 'y') ADD_FAILURE() << "lock not taken";
    ::close(ready[0]);
  }
  ~OtherRunsLock() { letGo(); }
  void letGo() {
    if (holder_ <= 0) return;
    ::kill(holder_, SIGKILL);
    ::waitpid(holder_, nullptr, 0);
    holder_ = -1;
  }

 private:
  pid_t holder_ = -1;
};

struct HoldCase {
  const char* name;
  // Let go once the run's screen shows this, or else after heldMs.
  const char* shownWhileHeld;
  int heldMs;
  const char* errors;
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

class LockHeld : public ::testing::TestWithParam<HoldCase> {};

// Nothing of the run's is written while the other holds the lock, not even
// a temporary file, and its own pair is written once the lock is free.
TEST_P(LockHeld, TheSecondRunWaitsThenWritesItsPair) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  OtherRunsLock other;
  BinaryRun run({"today"});
  run.start(scratch.path());
  // The header is painted before the log is opened; the scan of its one
  // line and the lookup of the bulletins take no time.
  ASSERT_TRUE(run.waitForOutput(std::string(screenCreditText)));
  if (GetParam().shownWhileHeld) {
    ASSERT_TRUE(run.waitForOutput(GetParam().shownWhileHeld));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().heldMs));
  }
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS")) << "written while another run held the lock";
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{})
      << "a temporary file made before the lock was taken";
  other.letGo();
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, GetParam().errors);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 1}}));
  EXPECT_EQ(chartBars(readFile("TODAY.ANS")), barsOf({{"Callers", 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    TwoRuns, LockHeld,
    ::testing::Values(HoldCase{"ALockHeldBrieflyIsWaitedForSilently", nullptr, 300, ""},
                      HoldCase{"AWaitOfOverASecondIsSaid", "WAITING 1 S", 0,
                               "tallyboard: waited 1 s for another run writing bulletins in .\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The board's user, who may read the directory, holds the lock for ever.
// The run's clock runs 60 times as fast, so that its minute passes in a
// second; the lock is really held all the while.
TEST(TwoRuns, ALockHeldForEverEndsTheRunAfterAMinuteWithNothingWritten) {
  ScratchDirectory scratch;
  ::chmod(".", 0755);
  writeFile("122194.LOG", "++ logon\r\n");
  OtherRunsLock other(::geteuid() == 0 ? 65534 : ::geteuid());
  BinaryRun run({"today"});
  run.clockRate = 60;
  BinaryResult result = run.run(scratch.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, "tallyboard: Another run has held the bulletins in . for 60 s.\n");
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
  EXPECT_FALSE(std::filesystem::exists("TODAY.ASC"));
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// Whether any run holds the bulletins' lock now, shared or exclusive.
bool lockIsHeld() {
  int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool held = ::flock(directory, LOCK_EX | LOCK_NB) != 0;
  ::close(directory);
  return held;
}

// Two real runs: the first held with the lock taken, its note of the old
// bulletin's second link waiting in a full stderr, and then stopped there;
// the second waits for it, then writes its pair.
TEST(TwoRuns, TheSecondOfTwoRealRunsWaitsForTheFirst) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  writeFile("TODAY.ANS", "old");
  std::filesystem::create_hard_link("TODAY.ANS", "OLD.ANS");
  BinaryRun first({"today"});
  first.fullErrorPipe = true;
  pid_t held = first.start(scratch.path());
  bool locked = false;
  for (int tries = 0; tries < 2000 && !locked; ++tries) {
    locked = lockIsHeld();
    if (!locked) ::usleep(5000);
  }
  ASSERT_TRUE(locked) << "the first run never took the lock";
  ::kill(held, SIGSTOP);
  BinaryRun second({"today"});
  second.start(scratch.path());
  EXPECT_TRUE(second.waitForOutput("WAITING 1 S FOR ANOTHER RUN")) << "the second did not wait";
  EXPECT_EQ(readFile("TODAY.ANS"), "old") << "written while the first run held the lock";
  ::kill(held, SIGCONT);
  EXPECT_EQ(first.finish().exitStatus, 0);
  BinaryResult result = second.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors.rfind("tallyboard: waited ", 0), 0u) << result.errors;
  EXPECT_EQ(chartBars(readFile("TODAY.ANS")), barsOf({{"Callers", 1}}));
  EXPECT_EQ(readFile("OLD.ANS"), "old");
}

// At a terminal stderr is the screen: the status row says what the run waits for.
TEST(TwoRuns, AtATerminalTheWaitIsShownOnTheStatusRow) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("bulletins");
  writeFile("122194.LOG", "++ logon\r\n");
  std::filesystem::current_path("bulletins");
  OtherRunsLock other;
  std::filesystem::current_path(scratch.path());
  BinaryRun run({"bulletins/today"});
  run.onTerminal = true;
  run.start(scratch.path());
  const std::string waiting = "WAITING 1 S FOR ANOTHER RUN WRITING BULLETINS IN bulletins";
  ASSERT_TRUE(run.waitForOutput(waiting));
  EXPECT_FALSE(std::filesystem::exists("bulletins/TODAY.ANS"));
  other.letGo();
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  VtermScreen screen;
  screen.feed(result.output.substr(0, result.output.find(waiting) + waiting.size()));
  EXPECT_EQ(screen.text(23, 1, static_cast<int>(waiting.size())), waiting);
  EXPECT_EQ(screen.cell(23, 1).foreground, 14) << "in the status row's yellow";
  screen.feed(result.output.substr(result.output.find(waiting) + waiting.size()));
  EXPECT_EQ(screen.text(23, 1, 51), "WRITING ANSI BULLETIN        WRITING ASCII BULLETIN");
  // Longer than the statuses, shorter than the start of DONE!.
  ASSERT_EQ(waiting.size(), 58u);
  EXPECT_EQ(screen.text(23, 57, 3), "   ") << "the wait's words gone: " << screen.rowText(23);
}

}  // namespace
}  // namespace tallyboard::testing
