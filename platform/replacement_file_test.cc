/*
 * Exercises ReplacementFile on real files in a scratch directory: what the target holds before and
 * after the commit, which mode, owner and group the new file ends with, and which message a
 * refusal carries. Tests that need a whole replacement go through replace(). Where a test must
 * give up root or die by a signal, a forked child does it and reports by its wait status, while
 * the parent inspects the files left behind. CreateRefused supplies create errors that would be
 * awkward to bring about on a real disk.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/failure.h"
#include "platform/signals.h"
#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using testing::leftoverTemporaries;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

// The file `name` of the working directory, as a checked walk finds it.
CheckedEntry entryOf(FileSystem& files, const std::string& name) {
  CheckedWalk walk(files, "Cannot write bulletin " + name, "Cannot create a file in directory");
  return walk.entry(walk.directory({}, false), PathName{name, false});
}

// Follows the order the class needs: finish() flushes and closes the temporary before commit()
// renames it, so the new name never points at unflushed data. A Failure on the way unwinds through
// the destructors, which remove the temporary.
void replace(const std::string& target, const std::string& bytes) {
  PosixFileSystem files;
  ReplacementFile file(files, entryOf(files, target), target);
  file.write(bytes);
  file.finish();
  file.commit();
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  // lstat, not stat: the symbolic link test needs to see the link itself.
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(ReplacementFile, TargetUntouchedUntilCommitAndNoTemporaryLeftWithoutIt) {
  ScratchDirectory scratch;
  writeFile("B.ANS", "old");
  PosixFileSystem files;
  {
    ReplacementFile file(files, entryOf(files, "B.ANS"), "B.ANS");
    file.write("new");
    file.finish();
    // The new bytes are already on disk here, but under the temporary name; leaving the scope
    // without commit() must remove that file and nothing else.
    EXPECT_EQ(readFile("B.ANS"), "old");
    EXPECT_EQ(leftoverTemporaries(".").size(), 1u);
  }
  EXPECT_EQ(readFile("B.ANS"), "old");
  EXPECT_TRUE(leftoverTemporaries(".").empty());
}

TEST(ReplacementFile, NewFileGetsTheUmasksModeAndAReplacedOneKeepsItsOwn) {
  ScratchDirectory scratch;
  // The temporary is created with 0666, so umask 027 leaves 0640 and 002 leaves 0664. NEW.ANS is
  // removed before each round, or the second would take over the first one's mode instead.
  for (auto [mask, mode] : {std::pair<mode_t, mode_t>{027, 0640}, {002, 0664}}) {
    ::unlink("NEW.ANS");
    mode_t previous = ::umask(mask);
    replace("NEW.ANS", "x");
    ::umask(previous);
    EXPECT_EQ(statOf("NEW.ANS").st_mode & 07777, mode) << "umask " << mask;
  }

  writeFile("OLD.ANS", "old");
  ::chmod("OLD.ANS", 0604);
  // 0604 is what neither umask above would produce; it can only come from the old file's bits
  // being set by fchmod, which ignores the umask.
  replace("OLD.ANS", "new");
  EXPECT_EQ(statOf("OLD.ANS").st_mode & 07777, 0604u);
}

TEST(ReplacementFile, ReplacedFileKeepsItsOwnerWherePermitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  ScratchDirectory scratch;
  writeFile("OLD.ANS", "old");
  ASSERT_EQ(::chown("OLD.ANS", 4321, 8765), 0);
  replace("OLD.ANS", "new");
  EXPECT_EQ(statOf("OLD.ANS").st_uid, 4321u);
  EXPECT_EQ(statOf("OLD.ANS").st_gid, 8765u);
}

// A bulletin of root's in a group of the board, replaced by a run of the
// board's user: that user may not give the file to root, but may give it
// the group when the user is in it.
struct GroupCase {
  const char* name;
  mode_t mode;
  bool runInTheGroup;  // as a supplementary group
  bool replaced;       // or refused, the bulletin being the group's to write
  gid_t group;         // of the bulletin after the run
};

// Found by GoogleTest through its argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class ReplacedByAUserInAGroup : public ::testing::TestWithParam<GroupCase> {};

constexpr uid_t boardUser = 65534;  // nobody
constexpr gid_t boardGroup = 65534;
constexpr gid_t bulletinGroup = 8765;

TEST_P(ReplacedByAUserInAGroup, KeepsTheGroupWhereTheUserMaySetIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run as another user";
  const GroupCase& c = GetParam();
  ScratchDirectory scratch;
  // The board's user needs to write in the directory to create the temporary and rename it,
  // whatever the bulletin's own mode allows.
  ASSERT_EQ(::chown(".", boardUser, boardGroup), 0);
  writeFile("OLD.ANS", "old");
  ASSERT_EQ(::chown("OLD.ANS", 0, bulletinGroup), 0);
  ASSERT_EQ(::chmod("OLD.ANS", c.mode), 0);
  // Giving up root cannot be undone, so a child does it and the parent stays root for the checks.
  pid_t child = ::fork();
  if (child == 0) {
    const gid_t groups[] = {bulletinGroup};
    // The user ID goes last: once it is no longer root's, setgroups and setgid would be refused. A
    // count of 0 clears the supplementary groups inherited from root.
    if (::setgroups(c.runInTheGroup ? 1 : 0, groups) != 0 || ::setgid(boardGroup) != 0 ||
        ::setuid(boardUser) != 0)
      ::_exit(2);
    // Exit status 0 means replaced, 1 refused and 2 that the set-up failed. _exit skips the
    // destructors of the objects copied from the parent, such as the scratch directory, while
    // replace() has already cleaned up its own.
    try {
      replace("OLD.ANS", "new");
    } catch (const Failure&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), c.replaced ? 0 : 1);
  EXPECT_EQ(readFile("OLD.ANS"), c.replaced ? "new" : "old");
  // Giving the file to root fails for this user, so a replaced bulletin becomes the user's own; a
  // refused one is still root's.
  EXPECT_EQ(statOf("OLD.ANS").st_uid, c.replaced ? boardUser : 0);
  EXPECT_EQ(statOf("OLD.ANS").st_gid, c.group);
  EXPECT_EQ(statOf("OLD.ANS").st_mode & 07777, c.mode);
  EXPECT_TRUE(leftoverTemporaries(".").empty());
}

// In the first case the full fchown fails, but the second one, which sets only the group, succeeds
// because 8765 is among the user's groups. In the second case that fails too, and the file keeps
// the group it was created with, 65534. In the third, 0664 gives others no write permission, so
// the access check refuses before a temporary is made.
INSTANTIATE_TEST_SUITE_P(ReplacementFile, ReplacedByAUserInAGroup,
                         ::testing::Values(GroupCase{"ofTheGroup", 0664, true, true, bulletinGroup},
                                           GroupCase{"writableByAllWithoutTheGroup", 0666, false,
                                                     true, boardGroup},
                                           GroupCase{"theGroupsToWriteWithoutTheGroup", 0664, false,
                                                     false, bulletinGroup}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplacementFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("real");
  writeFile("real/today.ans", "old");
  std::filesystem::create_symlink("real/today.ans", "TODAY.ANS");
  std::filesystem::create_symlink("NOWHERE.ASC", "DANGLING.ASC");
  // The entry handed to ReplacementFile is the link's destination, so the temporary lies in
  // "real", beside the file it replaces, and the rename leaves the link alone. A dangling link
  // leads to a destination that does not exist yet, which is made as a new file.
  replace("TODAY.ANS", "new");
  replace("DANGLING.ASC", "made");
  EXPECT_TRUE(S_ISLNK(statOf("TODAY.ANS").st_mode));
  EXPECT_EQ(readFile("real/today.ans"), "new");
  EXPECT_TRUE(S_ISLNK(statOf("DANGLING.ASC").st_mode));
  EXPECT_EQ(readFile("NOWHERE.ASC"), "made");
  EXPECT_TRUE(leftoverTemporaries("real").empty());
}

// The signal handler removes the temporary through its directory's
// descriptor: the right one, wherever the working directory is.
TEST(ReplacementFile, ASignalBeforeTheCommitRemovesTheTemporaryInItsOwnDirectory) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("gfiles");
  writeFile("gfiles/B.ANS", "old");
  pid_t child = ::fork();
  // The child proves first that a temporary exists (status 3 if not), since otherwise finding none
  // afterwards would show nothing. Status 2 means that the raise returned.
  if (child == 0) {
    signals::installSignalHandlers();
    PosixFileSystem files;
    CheckedWalk walk(files, "Cannot write bulletin gfiles/B.ANS", "Cannot create a file in");
    ReplacementFile file(files, walk.entry(walk.directory({{"gfiles"}}, false), {"B.ANS"}),
                         "gfiles/B.ANS");
    file.write("new");
    if (leftoverTemporaries("gfiles").size() != 1) ::_exit(3);
    ::raise(SIGTERM);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The handler restores the default action and raises the signal again, so the parent sees a
  // death by SIGTERM and not an exit status.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  // A process ended by a signal runs no destructors, so the removal can only be the handler's
  // work.
  EXPECT_EQ(leftoverTemporaries("gfiles"), std::vector<std::string>{});
  EXPECT_EQ(readFile("gfiles/B.ANS"), "old");
}

// The temporary's create fails with `error`, every time it is tried.
class CreateRefused : public PosixFileSystem {
 public:
  explicit CreateRefused(int error) : error_(error) {}
  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override {
    // Opens without O_CREAT still reach the real file system, so the walk to the directory
    // succeeds and the error strikes at the temporary.
    if (flags & O_CREAT) return -error_;
    return PosixFileSystem::openAt(directoryFd, name, flags, mode);
  }

 private:
  int error_;
};

// What the directory refuses is told of the directory; anything else, and
// a name that is taken however often a new one is drawn, of the bulletin.
TEST(ReplacementFile, AFailedCreateIsToldOfTheDirectoryOnlyWhereTheDirectoryIsTheCause) {
  ScratchDirectory scratch;
  const std::pair<int, std::string> cases[] = {
      {EACCES, "Cannot create a file in directory .: Permission denied."},
      {ENOENT, "Cannot create a file in directory .: No such file or directory."},
      {EROFS, "Cannot create a file in directory .: Read-only file system."},
      {ENOSPC, "Cannot write bulletin B.ANS: No space left on device."},
      {EEXIST, "Cannot write bulletin B.ANS: File exists."},
  };
  for (const auto& [error, message] : cases) {
    // With EEXIST the constructor draws a hundred names before it gives up; the other errors end
    // it at the first try.
    CreateRefused files(error);
    std::string failure = "none";
    try {
      ReplacementFile file(files, entryOf(files, "B.ANS"), "B.ANS");
    } catch (const Failure& thrown) {
      failure = thrown.what();
    }
    EXPECT_EQ(failure, message);
  }
}

TEST(ReplacementFile, FileSizeLimitIsAFailureNotASignal) {
  ScratchDirectory scratch;
  // ignore SIGXFSZ as the program does, so the write reports EFBIG
  auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The first write of the 200 bytes stops short at 100, and the loop's next one fails with EFBIG.
  // Only the soft limit is lowered, so the old one can be set again without privileges.
  small.rlim_cur = 100;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  // Caught here so that the limit and the signal's handler are put back before anything is
  // checked.
  try {
    replace("BIG.ANS", std::string(200, 'x'));
  } catch (const Failure& failure) {
    message = failure.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(message, "Cannot write bulletin BIG.ANS: File too large.");
  EXPECT_FALSE(std::filesystem::exists("BIG.ANS"));
  EXPECT_TRUE(leftoverTemporaries(".").empty());
}

}  // namespace
}  // namespace tallyboard
