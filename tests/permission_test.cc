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

TEST(Permissions, ADirectoryTheBoardMayNotWriteIsNamedAsTheCause) {
  auto runAs = asBoardUser();
  if (!runAs) GTEST_SKIP() << "running as root without setpriv: no way to run as another user";
  ScratchDirectory scratch;
  std::filesystem::create_directory("gfiles");
  ::chmod("gfiles", 0755);  // root's, or this user's while the run is another's
  writeBoardFile("gfiles/today.ans", "old colour", 0644);  // the board's to write, not to replace
  ownedByTheBoard(".");
  writeBoardFile("122194.LOG", "++ logon\r\n", 0644);
  BinaryRun run({"--date=1994-12-21", "gfiles/today"});
  run.fakeClock = false;
  run.runAs = *runAs;
  BinaryResult result = run.run(scratch.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            "tallyboard: Cannot create a file in directory gfiles: Permission denied.\n");
  EXPECT_EQ(readFile("gfiles/today.ans"), "old colour");
}

// A link that the board's user made beside the bulletins, followed by a run
// as root: only to a file of the board's user.
struct ForeignLinkCase {
  const char* name;
  uid_t targetOwner;  // of the file, or of its directory when it is still to be made
  bool targetExists;
  int exitStatus;
};

void PrintTo(const ForeignLinkCase& c, std::ostream* out) { *out << c.name; }

class ForeignLink : public ::testing::TestWithParam<ForeignLinkCase> {};

TEST_P(ForeignLink, IsFollowedOnlyToAFileOfItsMaker) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
  ScratchDirectory scratch;
  ownedByTheBoard(".");
  ::chmod(".", 0755);
  std::filesystem::create_directory("etc");
  const std::string target = GetParam().targetExists ? "etc/shadow" : "etc/new";
  writeFile("etc/shadow", "root's secrets");
  EXPECT_EQ(
      ::chown(GetParam().targetExists ? "etc/shadow" : "etc", GetParam().targetOwner, boardGroup),
      0);
  writeFile("122194.LOG", "++ logon\r\n");
  writeBoardFile("TODAY.ASC", "old plain", 0644);
  std::string link = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ln -s " +
                     (scratch.path() / target).string() + " TODAY.ANS";
  ASSERT_EQ(std::system(link.c_str()), 0);
  struct stat made {};
  ASSERT_EQ(::lstat("TODAY.ANS", &made), 0);
  ASSERT_EQ(made.st_uid, boardUser);

  BinaryResult result = BinaryRun({"today"}).run(scratch.path());
  EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.errors;
  EXPECT_TRUE(std::filesystem::is_symlink("TODAY.ANS"));
  if (GetParam().exitStatus == 0) {
    EXPECT_EQ(readFile(target).substr(0, 2), "\x01L");
    return;
  }
  EXPECT_FALSE(std::filesystem::exists("etc/new"));
  EXPECT_EQ(result.errors,
            "tallyboard: Cannot write bulletin TODAY.ANS: a link of user nobody to a file of user "
            "root.\n");
  EXPECT_EQ(readFile("etc/shadow"), "root's secrets");
  EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
  EXPECT_EQ(leftoverTemporaries("etc"), std::vector<std::string>{});
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, ForeignLink,
    ::testing::Values(ForeignLinkCase{"toAFileOfRoot", 0, true, 1},
                      ForeignLinkCase{"toAFileOfTheBoard", boardUser, true, 0},
                      ForeignLinkCase{"toANewFileInADirectoryOfRoot", 0, false, 1},
                      ForeignLinkCase{"toANewFileInADirectoryOfTheBoard", boardUser, false, 0}));

}  // namespace
}  // namespace tallyboard::testing
