// The run as the board's own user, who is not root: root may write any
// file, whatever its mode, so a read-only bulletin means nothing to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "tally/event_kinds.h"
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

// The board's bulletins and log, in modes a sysop may have set, and a run
// as the board's user or as root.
struct ModeCase {
  const char* name;
  mode_t colourMode, plainMode, logMode;
  bool asRoot;
  int exitStatus;
  const char* errors;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class BulletinModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BulletinModes, DecideWhetherTheyAreReplacedAndStayAsTheyWere) {
  const ModeCase& c = GetParam();
  auto runAs = c.asRoot ? std::optional(std::vector<std::string>{}) : asBoardUser();
  if (!runAs) GTEST_SKIP() << "running as root without setpriv: no way to run as another user";
  if (c.asRoot && ::geteuid() != 0) GTEST_SKIP() << "not running as root";
  ScratchDirectory scratch;
  BinaryResult result = runInBoardDirectory(scratch, c.colourMode, c.plainMode, *runAs, c.logMode);
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  EXPECT_EQ(result.errors, c.errors);
  if (c.exitStatus == 0) {
    EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
    EXPECT_EQ(readFile("TODAY.ASC").substr(0, 2), "\x01L");
  } else {
    EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
    EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
  }
  struct stat colour {
  }, plain{};
  ::stat("TODAY.ANS", &colour);
  ::stat("TODAY.ASC", &plain);
  EXPECT_EQ(colour.st_mode & 07777, c.colourMode) << "a replaced bulletin keeps its mode";
  EXPECT_EQ(plain.st_mode & 07777, c.plainMode);
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// Root may write any file, so root may replace a read-only one: as every other tool.
INSTANTIATE_TEST_SUITE_P(
    Permissions, BulletinModes,
    ::testing::Values(ModeCase{"readOnlyColour", 0444, 0644, 0644, false, 1,
                               "tallyboard: Cannot write bulletin TODAY.ANS: Permission denied.\n"},
                      ModeCase{"readOnlyPlain", 0644, 0444, 0644, false, 1,
                               "tallyboard: Cannot write bulletin TODAY.ASC: Permission denied.\n"},
                      ModeCase{"writableOnesOfTheBoard", 0644, 0600, 0644, false, 0, ""},
                      ModeCase{"aLogTheBoardMayNotRead", 0644, 0644, 0, false, 1,
                               "tallyboard: Cannot read log file 122194.LOG: Permission denied.\n"},
                      ModeCase{"readOnlyReplacedByRoot", 0444, 0644, 0644, true, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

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
  const char* refusedTarget = "";  // what the refusal says the link leads to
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
            std::string("tallyboard: Cannot write bulletin TODAY.ANS: a link of user "
                        "nobody to ") +
                GetParam().refusedTarget + " of user root.\n");
  EXPECT_EQ(readFile("etc/shadow"), "root's secrets");
  EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
  EXPECT_EQ(leftoverTemporaries("etc"), std::vector<std::string>{});
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Permissions, ForeignLink,
                         ::testing::Values(ForeignLinkCase{"toAFileOfRoot", 0, true, 1, "a file"},
                                           ForeignLinkCase{"toAFileOfTheBoard", boardUser, true, 0},
                                           ForeignLinkCase{"toANewFileInADirectoryOfRoot", 0, false,
                                                           1, "a file in a directory"},
                                           ForeignLinkCase{"toANewFileInADirectoryOfTheBoard",
                                                           boardUser, false, 0}));

// A symbolic link made by `maker`, as that user would make it.
void makeLinkAs(uid_t maker, const std::string& text, const std::string& path) {
  pid_t child = ::fork();
  if (child == 0) {
    if (maker != 0 && (::setgid(boardGroup) != 0 || ::setuid(maker) != 0)) ::_exit(2);
    ::_exit(::symlink(text.c_str(), path.c_str()) == 0 ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(status, 0) << "link " << path << " -> " << text;
}

// Every entry of a directory with its owner, mode and bytes, to compare before and after.
std::map<std::string, std::string> snapshot(const std::string& directory) {
  std::map<std::string, std::string> entries;
  for (auto& entry : std::filesystem::directory_iterator(directory)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string bytes = S_ISREG(info.st_mode) ? readFile(entry.path()) : "";
    entries[entry.path().filename().string()] =
        std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " " + bytes;
  }
  return entries;
}

void makeDirectory(const std::string& path, uid_t owner) {
  std::filesystem::create_directory(path);
  ::chmod(path.c_str(), 0755);
  EXPECT_EQ(::chown(path.c_str(), owner, owner == 0 ? 0 : boardGroup), 0) << path;
}

// The board's own directory, and one of root's with root's private file,
// where a link on the way to the bulletins may lead.
void boardAndRootDirectories() {
  ownedByTheBoard(".");
  ::chmod(".", 0755);
  makeDirectory("boarddir", boardUser);
  makeDirectory("rootdir", 0);
  writeFile("122194.LOG", "++ logon\r\n");
  ownedByTheBoard("122194.LOG");
}

struct LinkSpec {
  const char* path;
  const char* text;
  uid_t maker;
};

struct PathLinkCase {
  const char* name;
  bool realBulletinDirectory;  // gfiles a directory of the board's, not a link
  std::vector<LinkSpec> links;
  bool rootsBulletin;                         // root's TODAY.ANS in rootdir
  bool asBoard;                               // the run as the board's user, not root
  const char* written;                        // where the colour bulletin lands; none: refused
  const char* refusedTarget = "a directory";  // what the refusal says the link leads to
};

void PrintTo(const PathLinkCase& c, std::ostream* out) { *out << c.name; }

class LinkOnThePath : public ::testing::TestWithParam<PathLinkCase> {};

TEST_P(LinkOnThePath, IsFollowedOnlyToWhatItsMakerOwns) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  auto boardRun = asBoardUser();
  if (!boardRun) GTEST_SKIP() << "no setpriv";
  const PathLinkCase& c = GetParam();
  ScratchDirectory scratch;
  boardAndRootDirectories();
  if (c.realBulletinDirectory) makeDirectory("gfiles", boardUser);
  if (c.rootsBulletin) {
    writeFile("rootdir/TODAY.ANS", "root's colour");
    ::chmod("rootdir/TODAY.ANS", 0600);
  }
  writeBoardFile("boarddir/today.ans", "board's colour", 0644);
  for (const LinkSpec& link : c.links) makeLinkAs(link.maker, link.text, link.path);
  const auto rootBefore = snapshot("rootdir");

  BinaryRun run({"gfiles/today"});
  if (c.asBoard) {
    run.runAs = *boardRun;
    run.fakeClock = false;
    run.arguments.insert(run.arguments.begin(), "--date=1994-12-21");
  }
  BinaryResult result = run.run(scratch.path());
  if (c.written) {
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(readFile(c.written).substr(0, 2), "\x01L");
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, std::string("tallyboard: Cannot write bulletin gfiles/TODAY.ANS: a "
                                         "link of user nobody to ") +
                                 c.refusedTarget + " of user root.\n");
  }
  EXPECT_EQ(snapshot("rootdir"), rootBefore) << "root's directory as it was";
  for (const char* directory : {".", "boarddir", "rootdir"})
    EXPECT_EQ(leftoverTemporaries(directory), std::vector<std::string>{}) << directory;
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, LinkOnThePath,
    ::testing::Values(PathLinkCase{"theBulletinDirectoryToOneOfRoot",
                                   false,
                                   {{"gfiles", "rootdir", boardUser}},
                                   true,
                                   false,
                                   nullptr},
                      PathLinkCase{"theBulletinDirectoryToOneOfRootWithoutABulletin",
                                   false,
                                   {{"gfiles", "rootdir", boardUser}},
                                   false,
                                   false,
                                   nullptr},
                      PathLinkCase{"aDirectoryBelowTheBulletinDirectory",
                                   true,
                                   {{"gfiles/TODAY.ANS", "sub/TODAY.ANS", 0},
                                    {"gfiles/sub", "../rootdir", boardUser}},
                                   true,
                                   false,
                                   nullptr},
                      PathLinkCase{"oneOfRootToTheBoardsDirectory",
                                   false,
                                   {{"gfiles", "boarddir", 0}},
                                   false,
                                   false,
                                   "boarddir/today.ans"},
                      PathLinkCase{"oneOfTheBoardToItsOwnDirectory",
                                   false,
                                   {{"gfiles", "boarddir", boardUser}},
                                   false,
                                   false,
                                   "boarddir/today.ans"},
                      PathLinkCase{"oneOfRootToTheBoardsFileInARunOfTheBoard",
                                   true,
                                   {{"gfiles/TODAY.ANS", "../boarddir/today.ans", 0}},
                                   false,
                                   true,
                                   "boarddir/today.ans"},
                      // Each link of a chain answers for itself: one of root's
                      // vouches neither for a link it leads to nor for one
                      // that leads to it.
                      PathLinkCase{"aChainOfRootThenOfTheBoardToADirectoryOfRoot",
                                   false,
                                   {{"gfiles", "hop", 0}, {"hop", "rootdir", boardUser}},
                                   true,
                                   false,
                                   nullptr},
                      PathLinkCase{"aChainOfTheBoardThenOfRootToADirectoryOfRoot",
                                   false,
                                   {{"gfiles", "hop", boardUser}, {"hop", "rootdir", 0}},
                                   true,
                                   false,
                                   nullptr},
                      PathLinkCase{"aChainOfTheBoardThenOfRootToABulletinOfRoot",
                                   true,
                                   {{"gfiles/TODAY.ANS", "../hop", boardUser},
                                    {"hop", "rootdir/TODAY.ANS", 0}},
                                   true,
                                   false,
                                   nullptr,
                                   "a file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The board's user owns a directory inside one of root's, as /home/bbs sits
// in /home, and links to it from its bulletin directory: a ".." after that
// link lands where the link's maker chose, in root's directory.
struct DotDotCase {
  const char* name;
  std::vector<LinkSpec> links;
  const char* base;
  const char* logs;     // none: the day's log beside root's bulletins
  const char* written;  // where the colour bulletin lands; none: refused with `errors`
  const char* errors = "";
  const char* output = nullptr;  // a file for the counts in JSON instead of the bulletins
};

void PrintTo(const DotDotCase& c, std::ostream* out) { *out << c.name; }

class DotDotAfterALink : public ::testing::TestWithParam<DotDotCase> {};

TEST_P(DotDotAfterALink, ClimbsOnlyOutOfWhatTheRunOrRootLinkedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  const DotDotCase& c = GetParam();
  ScratchDirectory scratch;
  ::chmod(".", 0755);
  makeDirectory("gfiles", boardUser);
  makeDirectory("board", boardUser);
  makeDirectory("board/sub", boardUser);
  writeFile("122194.LOG", "++ logon\r\n");
  writeFile("TODAY.ANS", "root's colour");
  ::chmod("TODAY.ANS", 0600);
  writeFile("counts.json", "root's counts");
  ::chmod("counts.json", 0600);
  makeDirectory("rlogs", 0);
  ::chmod("rlogs", 0700);
  writeFile("rlogs/122194.LOG", "++ logon\r\n++ logon\r\n");
  ::chmod("rlogs/122194.LOG", 0600);
  for (const LinkSpec& link : c.links) makeLinkAs(link.maker, link.text, link.path);
  const auto rootBefore = snapshot(".");
  const auto rootLogsBefore = snapshot("rlogs");

  BinaryRun run({c.base});
  if (c.logs) run.arguments.insert(run.arguments.begin(), std::string("--logs=") + c.logs);
  if (c.output) run.arguments = {"--format=json", std::string("--output=") + c.output};
  BinaryResult result = run.run(scratch.path());
  if (c.written) {
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(readFile(c.written).substr(0, c.output ? 1 : 2), c.output ? "{" : "\x01L");
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(snapshot("."), rootBefore) << "root's bulletin and counts as they were";
    EXPECT_FALSE(std::filesystem::exists("board/TODAY.ANS"));
  }
  EXPECT_EQ(snapshot("rlogs"), rootLogsBefore);
  for (const char* directory : {".", "gfiles", "board"})
    EXPECT_EQ(leftoverTemporaries(directory), std::vector<std::string>{}) << directory;
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, DotDotAfterALink,
    ::testing::Values(
        DotDotCase{"ofTheBoardInTheBulletinBase",
                   {{"gfiles/up", "../board", boardUser}},
                   "gfiles/up/../today",
                   nullptr,
                   nullptr,
                   "tallyboard: Cannot write bulletin gfiles/up/../TODAY.ANS: \"..\" climbs out of "
                   "gfiles/up, a link of user nobody.\n"},
        DotDotCase{"ofTheBoardInTheLogDirectory",
                   {{"gfiles/up", "../board", boardUser}},
                   "today",
                   "gfiles/up/../rlogs",
                   nullptr,
                   "tallyboard: Cannot read log file gfiles/up/../rlogs/122194.LOG: \"..\" climbs "
                   "out of gfiles/up, a link of user nobody.\n"},
        // Root's link vouches for nothing that a link it leads to chose.
        DotDotCase{"aChainOfRootThenOfTheBoard",
                   {{"gfiles/up", "../board", boardUser}, {"gfiles/hop", "up", 0}},
                   "gfiles/hop/../today",
                   nullptr,
                   nullptr,
                   "tallyboard: Cannot write bulletin gfiles/hop/../TODAY.ANS: \"..\" climbs out "
                   "of gfiles/up, a link of user nobody.\n"},
        DotDotCase{"aChainOfTheBoardInTheLogDirectory",
                   {{"gfiles/up", "../board", boardUser}, {"gfiles/hop", "up", boardUser}},
                   "today",
                   "gfiles/hop/../rlogs",
                   nullptr,
                   "tallyboard: Cannot read log file gfiles/hop/../rlogs/122194.LOG: \"..\" climbs "
                   "out of gfiles/hop, a link of user nobody.\n"},
        DotDotCase{"ofTheBoardInTheOutputFile",
                   {{"gfiles/up", "../board", boardUser}},
                   "",
                   nullptr,
                   nullptr,
                   "tallyboard: Cannot write gfiles/up/../counts.json: \"..\" climbs out of "
                   "gfiles/up, a link of user nobody.\n",
                   "gfiles/up/../counts.json"},
        DotDotCase{"ofRootInTheOutputFile",
                   {{"gfiles/up", "../board", 0}},
                   "",
                   nullptr,
                   "counts.json",
                   "",
                   "gfiles/up/../counts.json"},
        DotDotCase{"ofRootInTheBulletinBase",
                   {{"gfiles/up", "../board", 0}},
                   "gfiles/up/../today",
                   nullptr,
                   "TODAY.ANS"},
        DotDotCase{"ofRootInTheLogDirectory",
                   {{"gfiles/up", "../board", 0}},
                   "today",
                   "gfiles/up/../rlogs",
                   "TODAY.ANS"},
        DotDotCase{"ofTheBoardBelowWhereItLeads",
                   {{"gfiles/up", "../board", boardUser}},
                   "gfiles/up/sub/../today",
                   nullptr,
                   "board/TODAY.ANS"},
        DotDotCase{"withoutALink", {}, "board/sub/../../today", "board/../rlogs", "TODAY.ANS"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where /dev/null cannot be opened (here: a file of root's mounted over it,
// in a mount namespace of the run's own), a closed descriptor cannot be
// filled, and the run ends before it opens anything.
TEST(Permissions, AClosedDescriptorThatCannotBeFilledEndsTheRunFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  if (std::system("unshare -m true 2>/dev/null && command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "no mount namespace or no setpriv";
  ScratchDirectory scratch;
  ::chmod(".", 0755);
  writeBoardFile("122194.LOG", "++ logon\r\n", 0644);
  ownedByTheBoard(".");
  // Outside the scratch directory, which the board's user owns.
  const std::string blocker = scratch.path().string() + "-null";
  writeFile(blocker, "");
  ::chmod(blocker.c_str(), 0600);
  BinaryRun run({"--date=1994-12-21", "today"});
  run.fakeClock = false;
  const std::string withoutDevNull =
      "mount --bind \"$0\" /dev/null && exec setpriv --reuid=65534 --regid=65534 "
      "--clear-groups -- \"$@\" <&-";
  run.runAs = {"unshare", "-m", "sh", "-c", withoutDevNull, blocker};
  BinaryResult result = run.run(scratch.path());
  std::filesystem::remove(blocker);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, "tallyboard: Cannot open /dev/null: Permission denied.\n");
  EXPECT_FALSE(std::filesystem::exists("TODAY.ASC"));
}

// The board's user swaps its bulletin directory for a link to root's, and
// back, as fast as it can, while root runs again and again: the check and
// the write must be of one and the same directory.
TEST(Permissions, ADirectorySwappedDuringTheRunsNeverLetsOneWriteInRootsDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  ScratchDirectory scratch;
  boardAndRootDirectories();
  writeFile("rootdir/TODAY.ANS", "root's colour");
  ::chmod("rootdir/TODAY.ANS", 0600);
  makeDirectory("gfiles", boardUser);
  makeLinkAs(boardUser, "rootdir", "other");
  const auto rootBefore = snapshot("rootdir");
  pid_t swapper = ::fork();
  if (swapper == 0) {
    if (::setgid(boardGroup) != 0 || ::setuid(boardUser) != 0) ::_exit(2);
    for (;;) ::renameat2(AT_FDCWD, "gfiles", AT_FDCWD, "other", RENAME_EXCHANGE);
  }
  std::map<int, int> outcomes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    BinaryRun run({"gfiles/today"});
    run.clockRate = 50;  // the second's pause in a moment: many runs in the time
    ++outcomes[run.run(scratch.path()).exitStatus];
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  std::string tally;
  for (auto [status, runs] : outcomes)
    tally += " " + std::to_string(runs) + " x " + std::to_string(status);
  EXPECT_EQ(snapshot("rootdir"), rootBefore) << "runs:" << tally;
  for (const char* directory : {".", "gfiles", "other", "rootdir"})
    EXPECT_EQ(leftoverTemporaries(directory), std::vector<std::string>{}) << directory;
}

// A bulletin with a second name: a sysop's `ln TODAY.ANS ../text/BULL5.ANS`,
// or a hard link to a program with special mode bits.
struct HardLinkCase {
  const char* name;
  mode_t mode;          // of the file before the run
  mode_t replacedMode;  // of the new bulletin
};

void PrintTo(const HardLinkCase& c, std::ostream* out) { *out << c.name; }

class HardLinkedBulletin : public ::testing::TestWithParam<HardLinkCase> {};

TEST_P(HardLinkedBulletin, IsReplacedUnderItsOwnNameWithOnlyItsPermissionBits) {
  const HardLinkCase& c = GetParam();
  if (::geteuid() != 0 && (c.mode & 07000) != 0) GTEST_SKIP() << "special bits need root";
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  std::filesystem::create_directory("text");
  writeFile("text/BULL5.ANS", "old colour");
  ::chmod("text/BULL5.ANS", c.mode);
  ASSERT_EQ(::link("text/BULL5.ANS", "TODAY.ANS"), 0);
  BinaryResult result = BinaryRun({"today"}).run(scratch.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors,
            "tallyboard: TODAY.ANS has 2 links; its other names keep the old bulletin (a symbolic "
            "link keeps up)\n");
  EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
  EXPECT_EQ(readFile("text/BULL5.ANS"), "old colour");
  struct stat replaced {
  }, other{};
  ::stat("TODAY.ANS", &replaced);
  ::stat("text/BULL5.ANS", &other);
  EXPECT_EQ(replaced.st_mode & 07777, c.replacedMode);
  EXPECT_EQ(replaced.st_nlink, 1u);
  EXPECT_EQ(other.st_mode & 07777, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Permissions, HardLinkedBulletin,
                         ::testing::Values(HardLinkCase{"toAnotherBulletin", 0640, 0640},
                                           HardLinkCase{"toASetUserIdProgram", 04755, 0755},
                                           HardLinkCase{"toASetGroupIdProgram", 02755, 0755},
                                           HardLinkCase{"toAStickyFile", 01644, 0644}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file system takes names of 255 bytes; the temporary's name is as
// long for every bulletin.
TEST(Permissions, ABulletinNameAsLongAsTheFileSystemTakesIsWritten) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ logon\r\n");
  const std::string base(251, 'B');
  BinaryResult result = BinaryRun({base}).run(scratch.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(readFile(base + ".ANS").substr(0, 2), "\x01L");
  EXPECT_EQ(readFile(base + ".ASC").substr(0, 2), "\x01L");
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// The day's log as a link, and what a root run makes of it: the counts of
// a file the link's maker may not read would be published to every caller,
// and a device would be read for ever.
struct LogLinkCase {
  const char* name;
  uid_t maker;
  const char* text;
  const char* errors;                // empty: the log is read
  const char* link = "122194.LOG";   // or the directory given with --logs
  std::vector<LinkSpec> chain = {};  // further links that the first one leads through
};

void PrintTo(const LogLinkCase& c, std::ostream* out) { *out << c.name; }

class LogLink : public ::testing::TestWithParam<LogLinkCase> {};

TEST_P(LogLink, IsReadOnlyWhenItsMakerOwnsTheLogAndNeverFromADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  const LogLinkCase& c = GetParam();
  ScratchDirectory scratch;
  ownedByTheBoard(".");
  ::chmod(".", 0755);
  makeDirectory("boarddir", boardUser);
  makeDirectory("rootdir", 0);
  writeBoardFile("boarddir/122194.log", "++ logon\r\n", 0644);
  writeFile("rootdir/secret", "++ logon\r\n++ logon\r\n");
  ::chmod("rootdir/secret", 0600);
  writeFile("rootdir/122194.LOG", "++ logon\r\n");
  ::chmod("rootdir/122194.LOG", 0600);
  makeLinkAs(c.maker, c.text, c.link);
  for (const LinkSpec& link : c.chain) makeLinkAs(link.maker, link.text, link.path);
  BinaryRun run({"today"});
  if (std::string(c.link) != "122194.LOG")
    run.arguments.insert(run.arguments.begin(), std::string("--logs=") + c.link);
  run.clockRate = 50;
  BinaryResult result = run.run(scratch.path());
  if (*c.errors == '\0') {
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
    return;
  }
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
  EXPECT_FALSE(std::filesystem::exists("TODAY.ASC"));
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, LogLink,
    ::testing::Values(
        LogLinkCase{"ofTheBoardToARootOnlyFile", boardUser, "rootdir/secret",
                    "tallyboard: Cannot read log file 122194.LOG: a link of user nobody to a file "
                    "of user root.\n"},
        LogLinkCase{"ofTheBoardToTheZeroDevice", boardUser, "/dev/zero",
                    "tallyboard: Cannot read log file 122194.LOG: a link of user nobody to a file "
                    "of user root.\n"},
        LogLinkCase{"ofRootToTheZeroDevice", 0, "/dev/zero",
                    "tallyboard: Cannot read log file 122194.LOG: a device, not a log file.\n"},
        LogLinkCase{"ofTheBoardToItsOwnLog", boardUser, "boarddir/122194.log", ""},
        LogLinkCase{"aLogDirectoryOfTheBoardToOneOfRoot", boardUser, "rootdir",
                    "tallyboard: Cannot read log file logs/122194.LOG: a link of user nobody to a "
                    "directory of user root.\n",
                    "logs"},
        LogLinkCase{"aChainOfRootThenOfTheBoardToARootOnlyFile",
                    0,
                    "hop",
                    "tallyboard: Cannot read log file 122194.LOG: a link of user nobody to a file "
                    "of user root.\n",
                    "122194.LOG",
                    {{"hop", "rootdir/secret", boardUser}}},
        LogLinkCase{"aChainOfTheBoardThenOfRootToARootOnlyFile",
                    boardUser,
                    "hop",
                    "tallyboard: Cannot read log file 122194.LOG: a link of user nobody to a file "
                    "of user root.\n",
                    "122194.LOG",
                    {{"hop", "rootdir/secret", 0}}},
        LogLinkCase{"aLogDirectoryChainOfRootThenOfTheBoardToOneOfRoot",
                    0,
                    "hop",
                    "tallyboard: Cannot read log file logs/122194.LOG: a link of user nobody to a "
                    "directory of user root.\n",
                    "logs",
                    {{"hop", "rootdir", boardUser}}},
        LogLinkCase{"aLogDirectoryChainOfTheBoardThenOfRootToOneOfRoot",
                    boardUser,
                    "hop",
                    "tallyboard: Cannot read log file logs/122194.LOG: a link of user nobody to a "
                    "directory of user root.\n",
                    "logs",
                    {{"hop", "rootdir", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A log that is a FIFO of the running user is read to its writer's end, as
// a slow log is; one of another user, and a device node, are refused
// before they are opened.
TEST(Permissions, ALogThatIsAFifoIsReadAndOneOfAnotherUserOrADeviceIsRefused) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkfifo("122194.LOG", 0644), 0);
  BinaryRun fromFifo({"today"});
  fromFifo.clockRate = 50;
  fromFifo.start(scratch.path());
  int writer = ::open("122194.LOG", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "++ logon\r\n", 10), 10);
  ::close(writer);
  BinaryResult read = fromFifo.finish();
  EXPECT_EQ(read.exitStatus, 0) << read.errors;
  EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");

  if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes and FIFOs of others";
  // One the board's user made would hold a root run until that user writes
  // and closes it, which may be never.
  std::filesystem::remove("TODAY.ANS");
  ownedByTheBoard("122194.LOG");
  BinaryRun fromTheBoardsFifo({"today"});
  fromTheBoardsFifo.clockRate = 50;
  pid_t run = fromTheBoardsFifo.start(scratch.path());
  if (!fromTheBoardsFifo.endsWithin(10)) {
    ::kill(run, SIGKILL);
    FAIL() << "the board's FIFO holds the run";
  }
  BinaryResult held = fromTheBoardsFifo.finish();
  EXPECT_EQ(held.exitStatus, 1);
  EXPECT_EQ(held.errors, "tallyboard: Cannot read log file 122194.LOG: a FIFO of user nobody.\n");
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));

  std::filesystem::remove("122194.LOG");
  ASSERT_EQ(::mknod("122194.LOG", S_IFCHR | 0644, ::makedev(1, 5)), 0) << "as /dev/zero";
  BinaryResult refused = BinaryRun({"today"}).run(scratch.path());
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.errors,
            "tallyboard: Cannot read log file 122194.LOG: a device, not a log file.\n");
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
}

// A run of the board's user reads a FIFO of its own, and one of root's: the
// refusal is for FIFOs of users other than the one running, and root.
TEST(Permissions, ARunOfTheBoardsUserReadsAFifoOfItsOwnAndOneOfRoots) {
  auto runAs = asBoardUser();
  if (!runAs) GTEST_SKIP() << "running as root without setpriv: no way to run as another user";
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes FIFOs of both users";
  for (bool ofTheBoard : {true, false}) {
    ScratchDirectory scratch;
    ownedByTheBoard(".");
    ASSERT_EQ(::mkfifo("122194.LOG", 0644), 0);
    if (ofTheBoard) ownedByTheBoard("122194.LOG");
    BinaryRun fromFifo({"--date=1994-12-21", "today"});
    fromFifo.fakeClock = false;
    fromFifo.runAs = *runAs;
    pid_t run = fromFifo.start(scratch.path());
    // Without blocking: a run that refuses the FIFO never opens it.
    int writer = -1;
    for (int tries = 0; writer < 0 && tries < 1000; ++tries) {
      writer = ::open("122194.LOG", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (writer >= 0) {
      EXPECT_EQ(::write(writer, "++ logon\r\n", 10), 10);
      ::close(writer);
    }
    if (!fromFifo.endsWithin(10)) ::kill(run, SIGKILL);
    BinaryResult read = fromFifo.finish();
    EXPECT_EQ(read.exitStatus, 0) << (ofTheBoard ? "its own: " : "root's: ") << read.errors;
    EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
  }
}

// The board's user swaps a file of its own and a FIFO of its own over the
// day's log as fast as it can, and writes into each FIFO it finds a reader
// of: every root run meanwhile ends, with the file's counts or the FIFO
// refused, and none counts what went through a FIFO.
TEST(Permissions, ALogSwappedBetweenAFileAndAFifoOfTheBoardNeverHoldsARootRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  ScratchDirectory scratch;
  ownedByTheBoard(".");
  ::chmod(".", 0755);
  const std::string fileLog = "++ logon\r\n++ logon\r\n";
  const std::string fifoLog = "++ logon\r\n++ logon\r\n++ logon\r\n++ logon\r\n++ logon\r\n";
  writeBoardFile("122194.LOG", fileLog, 0644);
  pid_t swapper = ::fork();
  if (swapper == 0) {
    if (::setgid(boardGroup) != 0 || ::setuid(boardUser) != 0) ::_exit(2);
    ::signal(SIGPIPE, SIG_IGN);  // a run that refused the FIFO has closed it
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      int file = ::open("file", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (file < 0 || ::write(file, fileLog.data(), fileLog.size()) < 0) ::_exit(3);
      ::close(file);
      if (::rename("file", "122194.LOG") != 0 || ::mkfifo("fifo", 0644) != 0 ||
          ::rename("fifo", "122194.LOG") != 0)
        ::_exit(4);
      int writer = ::open("122194.LOG", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        if (::write(writer, fifoLog.data(), fifoLog.size()) < 0 && errno != EPIPE) ::_exit(5);
        ::close(writer);
      }
    }
    ::_exit(0);
  }
  const std::string fileCounts = "\"" + std::string(eventKindKeyed("callers").key) + "\": 2, ";
  const std::string refusal =
      "tallyboard: Cannot read log file 122194.LOG: a FIFO of user nobody.\n";
  int read = 0, refused = 0, swapperStatus = -1;
  // Several runs at once, to meet the swaps at as many points as may be.
  bool going = true;
  while (going && ::waitpid(swapper, &swapperStatus, WNOHANG) == 0) {
    std::vector<BinaryRun> runs(4, BinaryRun({"--date=1994-12-21", "--format=json"}));
    std::vector<pid_t> pids;
    for (BinaryRun& run : runs) {
      run.fakeClock = false;
      pids.push_back(run.start(scratch.path()));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!runs[i].endsWithin(10)) {
        ::kill(pids[i], SIGKILL);
        runs[i].finish();
        ADD_FAILURE() << "a run is held by the swapped log";
        going = false;
        continue;
      }
      BinaryResult result = runs[i].finish();
      if (result.exitStatus == 0 && result.output.find(fileCounts) != std::string::npos) {
        ++read;
      } else if (result.exitStatus == 1 && result.errors == refusal) {
        ++refused;
      } else {
        ADD_FAILURE() << "exit " << result.exitStatus << ": " << result.errors << result.output;
        going = false;
      }
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, &swapperStatus, 0);
  EXPECT_TRUE(WIFEXITED(swapperStatus) && WEXITSTATUS(swapperStatus) == 0) << swapperStatus;
  EXPECT_GT(read, 0) << "no run met the file";
  EXPECT_GT(refused, 0) << "no run met the FIFO";
}

// A FIFO of the board's user among a table's logs holds no root run: its
// day is unreadable, the days around it are counted.
TEST(Permissions, AFifoOfTheBoardAmongATablesLogsIsRefusedAndTheRestCounted) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  ScratchDirectory scratch;
  for (int day = 1; day <= 21; ++day) {
    char name[16];
    std::snprintf(name, sizeof name, "12%02d94.LOG", day);
    writeFile(name, "++ logon\r\n");
  }
  std::filesystem::remove("121094.LOG");
  ASSERT_EQ(::mkfifo("121094.LOG", 0644), 0);
  ownedByTheBoard("121094.LOG");
  BinaryRun run({"--days=21", "month"});
  run.clockRate = 50;
  pid_t pid = run.start(scratch.path());
  if (!run.endsWithin(10)) {
    ::kill(pid, SIGKILL);
    run.finish();
    FAIL() << "the board's FIFO holds the run";
  }
  BinaryResult result = run.finish();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(
      result.errors,
      "tallyboard: Cannot read log file 121094.LOG: a FIFO of user nobody; its row shows ?\n");
  const std::string table = readFile("MONTH.ASC");
  for (const char* row : {"Fri 12-09", "Sat 12-10", "Sun 12-11"}) {
    std::size_t at = table.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    std::string counts = table.substr(table.find('\xB3', at) + 1, 4);
    char callers = std::string(row) == "Sat 12-10" ? '?' : '1';
    EXPECT_EQ(counts.find_first_not_of(' '), counts.find(callers))
        << row << ": " << table.substr(at, table.find('\r', at) - at);
  }
}

}  // namespace
}  // namespace tallyboard::testing
