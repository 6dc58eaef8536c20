// The run as the board's own user, who is not root: root may write any
// file, whatever its mode, so a read-only bulletin means nothing to it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/testing/binary_run.h"
#include "tests/testing/fake_services.h"

namespace tallyboard::testing {
namespace {

constexpr uid_t boardUser = 65534;  // nobody
constexpr gid_t boardGroup = 65534;

// How to run the binary as an unprivileged user here, or nothing if that
// cannot be arranged.
std::optional<std::vector<std::string>> asBoardUser() {
  if (::geteuid() != 0) return std::vector<std::string>{};
  if (std::system("command -v setpriv >/dev/null") != 0) return std::nullopt;
  return std::vector<std::string>{"setpriv", "--reuid=" + std::to_string(boardUser),
                                  "--regid=" + std::to_string(boardGroup), "--clear-groups", "--"};
}

void ownedByTheBoard(const std::string& path) {
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(path.c_str(), boardUser, boardGroup), 0) << path;
  }
}

void writeBoardFile(const std::string& name, const std::string& bytes, mode_t mode) {
  writeFile(name, bytes);
  ownedByTheBoard(name);
  ::chmod(name.c_str(), mode);
}

// A log directory of the board's own, with its log and the bulletins of an
// earlier run; the run in it goes as the board's user.
BinaryResult runInBoardDirectory(const ScratchDirectory& scratch, mode_t colourMode,
                                 mode_t plainMode, const std::vector<std::string>& runAs,
                                 mode_t logMode = 0644) {
  ownedByTheBoard(".");
  ::chmod(".", 0755);
  writeBoardFile("122194.LOG", "++ logon\r\n", logMode);
  writeBoardFile("TODAY.ANS", "old colour", colourMode);
  writeBoardFile("TODAY.ASC", "old plain", plainMode);
  // The clock library's shared memory is not the other user's to open.
  BinaryRun run({"--date=1994-12-21", "today"});
  run.fakeClock = false;
  run.runAs = runAs;
  return run.run(scratch.path());
}

struct ReadOnlyCase {
  std::string readOnly;  // the bulletin made read-only
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.readOnly; }

class ReadOnlyBulletin : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyBulletin, IsKeptAndTheRunFails) {
  auto runAs = asBoardUser();
  if (!runAs) GTEST_SKIP() << "running as root without setpriv: no way to run as another user";
  ScratchDirectory scratch;
  const std::string& readOnly = GetParam().readOnly;
  BinaryResult result = runInBoardDirectory(scratch, readOnly == "TODAY.ANS" ? 0444 : 0644,
                                            readOnly == "TODAY.ASC" ? 0444 : 0644, *runAs);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "tallyboard: Cannot write bulletin " + GetParam().readOnly + ": Permission denied.\n");
  EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
  EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Permissions, ReadOnlyBulletin,
                         ::testing::Values(ReadOnlyCase{"TODAY.ANS"}, ReadOnlyCase{"TODAY.ASC"}));

TEST(Permissions, WritableBulletinsOfTheBoardAreReplaced) {
  auto runAs = asBoardUser();
  if (!runAs) GTEST_SKIP() << "running as root without setpriv: no way to run as another user";
  ScratchDirectory scratch;
  BinaryResult result = runInBoardDirectory(scratch, 0644, 0600, *runAs);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(readFile("TODAY.ASC").size(), 450u + 1u);
  EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
  struct stat plain {};
  ::stat("TODAY.ASC", &plain);
  EXPECT_EQ(plain.st_mode & 0777, 0600u) << "a replaced bulletin keeps its mode";
}

TEST(Permissions, ALogTheBoardMayNotReadSaysWhy) {
  auto runAs = asBoardUser();
  if (!runAs) GTEST_SKIP() << "running as root without setpriv: no way to run as another user";
  ScratchDirectory scratch;
  BinaryResult result = runInBoardDirectory(scratch, 0644, 0644, *runAs, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, "tallyboard: Cannot read log file 122194.LOG: Permission denied.\n");
  EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
}

// Root may write the file, so root may replace it: as every other tool.
TEST(Permissions, RootReplacesAReadOnlyBulletin) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  writeFile("TODAY.ANS", "old colour");
  ::chmod("TODAY.ANS", 0444);
  EXPECT_EQ(BinaryRun({"today"}).run(scratch.path()).exitStatus, 0);
  EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
}

}  // namespace
}  // namespace tallyboard::testing
