// Two runs writing the same bulletins at once, as the nightly event and a
// sysop by hand may: the second waits for the first and writes its pair whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"

namespace tallyboard::testing {
namespace {

TEST(TwoRuns, TheSecondWaitsForTheLockThenWritesItsPairAndSaysSo) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(directory, LOCK_EX), 0) << "the other run holds the lock";
  BinaryRun run({"today"});
  run.start(scratch.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS")) << "written while another run held the lock";
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{})
      << "a temporary file made before the lock was taken";
  ::close(directory);
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, "tallyboard: waited 1 s for another run writing bulletins in .\n");
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 1}}));
  EXPECT_EQ(chartBars(readFile("TODAY.ANS")), barsOf({{"Callers", 1}}));
}

TEST(TwoRuns, ALockHeldBrieflyIsWaitedForSilently) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(directory, LOCK_EX), 0);
  BinaryRun run({"today"});
  run.start(scratch.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::close(directory);
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace tallyboard::testing
