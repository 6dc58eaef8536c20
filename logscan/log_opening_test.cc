#include "logscan/log_opening.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/failure.h"
#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

// Remembers every name opened for more than a look (without O_PATH).
class WatchedOpens : public PosixFileSystem {
 public:
  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override {
    if ((flags & O_PATH) == 0) opened.push_back(name);
    return PosixFileSystem::openAt(directoryFd, name, flags, mode);
  }
  std::vector<std::string> opened;
};

std::string failureOf(FileSystem& files, const std::string& name) {
  std::string found;
  try {
    int fd = LogDirectory(files, ".").open(name, found);
    if (fd >= 0) ::close(fd);
    return fd < 0 ? "none" : "opened " + found;
  } catch (const Failure& failure) {
    return failure.what();
  }
}

// A device may block in its open (a serial line waits for a carrier): it
// is refused from a look at it alone.
TEST(OpenDailyLog, ADeviceIsRefusedWithoutBeingOpened) {
  ScratchDirectory scratch;
  std::filesystem::create_symlink("/dev/null", "122194.LOG");
  WatchedOpens files;
  EXPECT_EQ(failureOf(files, "122194.LOG"),
            "Cannot read log file 122194.LOG: a device, not a log file.");
  for (const auto& name : files.opened) EXPECT_NE(name, "null") << "the device was opened";
}

// Swapped for a device between the look and the open: refused all the same.
class SwappedBeforeTheOpen : public PosixFileSystem {
 public:
  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override {
    if ((flags & O_PATH) == 0 && name == "122194.LOG") std::filesystem::rename("dev", name);
    return PosixFileSystem::openAt(directoryFd, name, flags, mode);
  }
};

TEST(OpenDailyLog, ALogSwappedForADeviceAfterTheLookIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  ScratchDirectory scratch;
  writeFile("122194.LOG", "");
  ASSERT_EQ(::mknod("dev", S_IFCHR | 0644, ::makedev(1, 3)), 0) << "as /dev/null";
  SwappedBeforeTheOpen files;
  EXPECT_EQ(failureOf(files, "122194.LOG"),
            "Cannot read log file 122194.LOG: a device, not a log file.");
}

TEST(OpenDailyLog, TheExactNameFirstThenAnyCaseAndNoneWithoutALog) {
  ScratchDirectory scratch;
  writeFile("122194.log", "");
  PosixFileSystem files;
  EXPECT_EQ(failureOf(files, "122194.LOG"), "opened 122194.log");
  writeFile("122194.LOG", "");
  EXPECT_EQ(failureOf(files, "122194.LOG"), "opened 122194.LOG");
  EXPECT_EQ(failureOf(files, "122094.LOG"), "none");
  writeFile("122394.Log", "");
  writeFile("122394.lOG", "");
  EXPECT_EQ(failureOf(files, "122394.LOG"), "opened 122394.Log") << "byte order among the others";
  writeFile("122394.log", "");
  EXPECT_EQ(failureOf(files, "122394.LOG"), "opened 122394.log") << "small letters before them";
  std::filesystem::create_symlink("nowhere", "122294.LOG");
  EXPECT_EQ(failureOf(files, "122294.LOG"), "none") << "a link to nothing is no log";
}

// Opened without waiting for a writer, a FIFO of the running user is then
// read as any slow log: a read waits for the bytes still to come.
TEST(OpenDailyLog, AFifoIsOpenedAtOnceAndItsReadsWaitForItsWriter) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkfifo("122194.LOG", 0600), 0);
  PosixFileSystem files;
  std::string found;
  FileHandle log(files, LogDirectory(files, ".").open("122194.LOG", found));
  ASSERT_GE(log.fd(), 0);
  int writer = ::open("122194.LOG", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0) << "the log is open for reading";
  std::thread later([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(writer, "++\r\n", 4), 4);
    ::close(writer);
  });
  char bytes[8];
  ssize_t read = files.read(log.fd(), bytes, sizeof bytes);
  later.join();
  EXPECT_EQ(read, 4) << "not the bytes written later";
}

// The board's link to a file of its own, which it swaps for root's private
// file once the walk has looked: what is opened is not what was checked.
class TargetSwappedBeforeTheOpen : public PosixFileSystem {
 public:
  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override {
    if ((flags & O_PATH) == 0 && name == "target") std::filesystem::rename("secret", name);
    return PosixFileSystem::openAt(directoryFd, name, flags, mode);
  }
};

TEST(OpenDailyLog, ALinksTargetSwappedAfterTheCheckIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to another user";
  constexpr uid_t board = 65534;
  ScratchDirectory scratch;
  writeFile("target", "++\r\n");
  writeFile("secret", "++\r\n++\r\n");
  ::chmod("secret", 0600);
  std::filesystem::create_symlink("target", "122194.LOG");
  ASSERT_EQ(::lchown("122194.LOG", board, board), 0);
  ASSERT_EQ(::chown("target", board, board), 0);
  TargetSwappedBeforeTheOpen files;
  EXPECT_EQ(failureOf(files, "122194.LOG"),
            "Cannot read log file 122194.LOG: replaced while it was opened.");
}

}  // namespace
}  // namespace tallyboard
