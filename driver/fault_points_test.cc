// The whole run, once for every file-system call it makes, with that one
// call failing: nothing of the earlier bulletins may be lost.
#include <gtest/gtest.h>

#include <set>

#include "driver/program_driver.h"
#include "tests/testing/fake_world.h"

namespace tallyboard {
namespace {

using testing::callsOfADryRun;
using testing::FakeWorld;
using testing::FaultyFileSystem;
using testing::leftoverTemporaries;
using testing::numberOfCall;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

const std::string oldColour = "colour bulletin of yesterday";
const std::string oldPlain = "plain bulletin of yesterday";

void prepare() {
  writeFile("122194.Log",
            "++ logon\r\nD- download\r\n");  // not as the board writes it: the listing runs too
  writeFile("TODAY.ANS", oldColour);
  writeFile("TODAY.ASC", oldPlain);
}

// What the trap wrote: the yellow-on-blue cells, row by row.
std::string trapMessage(const TextConsole& console) {
  std::string message;
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = console.cell(row, column);
      if (cell.foreground == 14 && cell.background == 1 &&
          (cell.character != ' ' || !message.empty())) {
        message += static_cast<char>(cell.character);
      }
    }
  }
  return message.substr(0, message.find_last_not_of(' ') + 1);
}

TEST(FaultPoints, EveryFileSystemCallOfARunMayFailWithoutLoss) {
  std::vector<std::string> calls;
  std::string newColour, newPlain;
  {
    ScratchDirectory scratch;
    prepare();
    PosixFileSystem real;
    calls = callsOfADryRun(
        real, [](FileSystem& files) { ASSERT_EQ(FakeWorld().run({"today"}, files), exitDone); });
    newColour = readFile("TODAY.ANS");
    newPlain = readFile("TODAY.ASC");
  }
  const std::set<std::string> covered = {
      "openAt",       "read",          "seek",   "write",      "fsync",
      "close",        "closeLookup",   "statAt", "readLinkAt", "renameAt",
      "unlinkAt",     "listDirectory", "fchmod", "fchown",     "effectiveAccessAt",
      "waitForInput", "flock"};
  // Giving a file to its old owner is done where permitted and skipped where
  // not; a wait for the log that a signal breaks off is waited again; a
  // descriptor that only looked a path up has nothing to lose in its close.
  const std::set<std::string> tolerated = {"fchown", "waitForInput", "closeLookup"};
  for (const auto& call : calls)
    ASSERT_TRUE(covered.count(call)) << "a call the faults do not cover: " << call;
  const int colourRenamed = numberOfCall(calls, "renameAt");
  const int plainRenamed = numberOfCall(calls, "renameAt", -1);
  // Both renames are done only once the directory is flushed; after that
  // only descriptors are let go: the run is done whatever fails.
  auto directoryFlushed =
      std::find(calls.begin() + plainRenamed, calls.end(), "fsync") - calls.begin() + 1;
  ASSERT_LE(directoryFlushed, static_cast<long>(calls.size())) << "no flush after the renames";

  for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + calls[k - 1]);
    ScratchDirectory scratch;
    prepare();
    PosixFileSystem real;
    FaultyFileSystem faulty(real, k);
    FakeWorld world;
    int status = world.run({"today"}, faulty);
    if (tolerated.count(calls[k - 1]) || k > directoryFlushed) {
      EXPECT_EQ(status, exitDone);
      EXPECT_EQ(readFile("TODAY.ANS"), newColour);
      continue;
    }
    EXPECT_EQ(status, exitFailed);
    std::string message = trapMessage(world.console);
    EXPECT_TRUE(message.rfind("Cannot read log file 122194.", 0) == 0 ||
                message.rfind("Cannot write bulletin TODAY.A", 0) == 0 ||
                message.rfind("Cannot create a file in directory .:", 0) == 0 ||
                message.rfind("Cannot read log directory .:", 0) == 0 ||
                message.rfind("Cannot flush directory .:", 0) == 0 ||
                message.rfind("Cannot lock directory .:", 0) == 0)
        << message;
    EXPECT_EQ(readFile("TODAY.ANS"), k > colourRenamed ? newColour : oldColour);
    EXPECT_EQ(readFile("TODAY.ASC"), k > plainRenamed ? newPlain : oldPlain);
    EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
  }
  std::cout << "fault points covered: " << calls.size() << "\n";
  ::testing::Test::RecordProperty("faultPoints", static_cast<int>(calls.size()));
}

// The same for the counts written to a file: whichever call fails, the
// file is the old one or the new one whole, and the run says which.
TEST(FaultPoints, EveryFileSystemCallOfACountsRunIntoAFileMayFailWithoutLoss) {
  const std::string oldCounts = "counts of yesterday";
  RunRequest request;
  request.form = dataFormNamed("json");
  request.outputFile = "COUNTS.JSON";
  std::vector<std::string> calls;
  std::string newCounts;
  {
    ScratchDirectory scratch;
    prepare();
    writeFile("COUNTS.JSON", oldCounts);
    PosixFileSystem real;
    calls = callsOfADryRun(real, [&](FileSystem& files) {
      FakeWorld world;
      ASSERT_EQ(world.run(request, files), exitDone) << world.errorOutput.text;
      ASSERT_EQ(world.standardOutput.text, "");
    });
    newCounts = readFile("COUNTS.JSON");
  }
  ASSERT_NE(newCounts.find("\"callers\": 1"), std::string::npos) << newCounts;
  const int renamed = numberOfCall(calls, "renameAt");
  ASSERT_GT(renamed, 0);
  auto flushed = std::find(calls.begin() + renamed, calls.end(), "fsync") - calls.begin() + 1;
  ASSERT_LE(flushed, static_cast<long>(calls.size())) << "no flush after the rename";
  const std::set<std::string> tolerated = {"fchown", "waitForInput", "closeLookup"};
  for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + calls[k - 1]);
    ScratchDirectory scratch;
    prepare();
    writeFile("COUNTS.JSON", oldCounts);
    PosixFileSystem real;
    FaultyFileSystem faulty(real, k);
    FakeWorld world;
    const int status = world.run(request, faulty);
    EXPECT_EQ(world.standardOutput.text, "");
    EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
    if (tolerated.count(calls[k - 1]) || k > flushed) {
      EXPECT_EQ(status, exitDone);
      EXPECT_EQ(readFile("COUNTS.JSON"), newCounts);
      continue;
    }
    EXPECT_EQ(status, exitFailed);
    EXPECT_EQ(world.errorOutput.text.rfind("tallyboard: Cannot ", 0), 0u) << world.errorOutput.text;
    EXPECT_EQ(readFile("COUNTS.JSON"), k > renamed ? newCounts : oldCounts);
  }
}

}  // namespace
}  // namespace tallyboard
