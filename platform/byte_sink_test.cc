#include "platform/byte_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tallyboard {
namespace {

// What the screen's descriptor is, and whether anyone reads the other end.
enum class Screen {
  file,
  devNull,
  pipeWithRoom,
  pipeNobodyEmpties,
  pipeWithoutReader,
  socketWithRoom,
  socketNobodyEmpties,
  socketWithoutPeer,
  terminal,
  closed,
};

struct SinkCase {
  const char* name;
  Screen screen;
  std::size_t bytes;  // handed over in one write
  bool taken;         // what write() says
  bool readyAfter;    // what ready() says afterwards
  bool arrived;       // whether the bytes reached the other end
};

void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

// A 4 KiB pipe takes 4 KiB and no more; a pipe with room has the default 64 KiB.
constexpr std::size_t smallPipeBytes = 4096;

const SinkCase sinkCases[] = {
    {"FileTakesEverything", Screen::file, 100000, true, true, true},
    {"DevNullTakesEverything", Screen::devNull, 100000, true, true, false},
    {"PipeWithRoomTakesItAll", Screen::pipeWithRoom, smallPipeBytes, true, true, true},
    {"FullPipeIsGivenUpOnAfterAStall", Screen::pipeNobodyEmpties, smallPipeBytes + 1, false, false,
     false},
    {"PipeWithoutReaderBreaksForGood", Screen::pipeWithoutReader, 10, false, false, false},
    {"SocketWithRoomTakesItAll", Screen::socketWithRoom, 1000, true, true, true},
    {"FullSocketIsGivenUpOnAfterAStall", Screen::socketNobodyEmpties, 16 << 20, false, false,
     false},
    {"SocketWithoutPeerBreaksForGood", Screen::socketWithoutPeer, 10, false, false, false},
    {"TerminalTakesItAll", Screen::terminal, 1000, true, true, true},
    {"ClosedDescriptorTakesNothing", Screen::closed, 10, false, false, false},
};

// The two ends of the screen, made for one case and closed after it.
struct Ends {
  int write = -1;
  int read = -1;
  ~Ends() {
    if (write >= 0) ::close(write);
    if (read >= 0) ::close(read);
  }
};

void take(const int pair[2], bool withoutReader, Ends& ends) {
  ends.read = pair[0];
  ends.write = pair[1];
  if (!withoutReader) return;
  ::close(ends.read);
  ends.read = -1;
}

void make(Screen screen, Ends& ends) {
  int pair[2] = {-1, -1};
  switch (screen) {
    case Screen::file: {
      char name[] = "/tmp/byte-sink-XXXXXX";
      ends.write = ::mkstemp(name);
      ends.read = ::open(name, O_RDONLY);
      ::unlink(name);
      return;
    }
    case Screen::devNull:
      ends.write = ::open("/dev/null", O_WRONLY);
      return;
    case Screen::pipeWithRoom:
      ASSERT_EQ(::pipe(pair), 0);
      take(pair, false, ends);
      return;
    case Screen::pipeNobodyEmpties:
    case Screen::pipeWithoutReader:
      ASSERT_EQ(::pipe(pair), 0);
      ::fcntl(pair[1], F_SETPIPE_SZ, static_cast<int>(smallPipeBytes));
      take(pair, screen == Screen::pipeWithoutReader, ends);
      return;
    case Screen::socketWithRoom:
    case Screen::socketNobodyEmpties:
    case Screen::socketWithoutPeer:
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      take(pair, screen == Screen::socketWithoutPeer, ends);
      return;
    case Screen::terminal:
      // Raw, so that the bytes arrive as they were written.
      ASSERT_EQ(::openpty(&ends.read, &ends.write, nullptr, nullptr, nullptr), 0);
      {
        termios mode{};
        ::tcgetattr(ends.write, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(ends.write, TCSANOW, &mode);
      }
      return;
    case Screen::closed:
      ends.write = ::open("/dev/null", O_WRONLY);
      ::close(ends.write);
      return;
  }
}

std::string readAll(int fd, std::size_t expected) {
  std::string got;
  char buffer[4096];
  if (fd < 0) return got;
  ::lseek(fd, 0, SEEK_SET);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (ssize_t n; got.size() < expected && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

class FdSinkCases : public ::testing::TestWithParam<SinkCase> {
 protected:
  // A write that blocks ends the test by SIGALRM.
  void SetUp() override {
    previous_ = ::signal(SIGPIPE, SIG_IGN);
    ::alarm(10);
  }
  void TearDown() override {
    ::alarm(0);
    ::signal(SIGPIPE, previous_);
  }

 private:
  sighandler_t previous_ = SIG_DFL;
};

TEST_P(FdSinkCases, WriteSaysWhetherAllWasTakenAndReadyWhetherMoreWouldBe) {
  const SinkCase& c = GetParam();
  Ends ends;
  ASSERT_NO_FATAL_FAILURE(make(c.screen, ends));
  const std::string bytes(c.bytes, 'x');
  FdSink sink(ends.write);
  EXPECT_EQ(sink.write(bytes), c.taken);
  EXPECT_EQ(sink.ready(), c.readyAfter);
  EXPECT_EQ(readAll(ends.read, bytes.size()) == bytes, c.arrived);
}

INSTANTIATE_TEST_SUITE_P(ByteSink, FdSinkCases, ::testing::ValuesIn(sinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stall ends at the deadline given, however much is left.
TEST(WriteBefore, StopsAtTheDeadlineWithWhatIsLeft) {
  int pair[2];
  ASSERT_EQ(::pipe2(pair, O_NONBLOCK), 0);
  ::fcntl(pair[1], F_SETPIPE_SZ, static_cast<int>(smallPipeBytes));
  const std::string bytes(smallPipeBytes + 100, 'x');
  std::string_view left = bytes;
  WriteWay way;
  way.mayStall = true;
  EXPECT_EQ(writeBefore(pair[1], way, left, monotonicNs()), WriteEnd::stalled);
  EXPECT_EQ(left.size(), 100u) << "what fitted was handed over";
  ::close(pair[0]);
  ::close(pair[1]);
}

// Where the descriptor blocks, a write hands over at most a chunk, which
// the room a poll promised always takes: a write of more would block.
TEST(WriteBefore, ABlockingPipeIsWrittenInChunksThatNeverBlock) {
  int pair[2];
  ASSERT_EQ(::pipe(pair), 0);
  const std::string bytes(::fcntl(pair[1], F_GETPIPE_SZ) + 100, 'y');
  std::string_view left = bytes;
  WriteWay way;
  way.mayStall = true;
  way.chunkBytes = 256;
  ::alarm(10);  // a write that blocks ends the test here
  EXPECT_EQ(writeBefore(pair[1], way, left, monotonicNs()), WriteEnd::stalled);
  ::alarm(0);
  EXPECT_GE(left.size(), 100u);
  EXPECT_EQ(readAll(pair[0], bytes.size()), bytes.substr(0, bytes.size() - left.size()));
  ::close(pair[0]);
  ::close(pair[1]);
}

// A process whose terminal is held by another process group, as after bg:
// the screen takes nothing and nothing arrives, and with stty tostop the
// process is not stopped for trying.
TEST(FdSinkInTheBackground, WritesNothingToATerminalAnotherGroupHolds) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  termios mode{};
  ::tcgetattr(terminal, &mode);
  ::cfmakeraw(&mode);
  mode.c_lflag |= TOSTOP;
  ::tcsetattr(terminal, TCSANOW, &mode);
  pid_t leader = ::fork();
  if (leader == 0) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    pid_t background = ::fork();
    if (background == 0) {
      ::setpgid(0, 0);  // a group of its own, not the terminal's foreground
      FdSink sink(terminal);
      ::_exit(sink.write("painted") ? 1 : 0);
    }
    int status = 0;
    ::waitpid(background, &status, WUNTRACED);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  int status = 0;
  ::waitpid(leader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write was taken; 2: it stopped the process";
  EXPECT_EQ(readAll(master, 7), "");
  ::close(master);
  ::close(terminal);
}

// Whether stderr is the screen: the very same file or pipe, not another
// one on the same file system, such as `>out 2>err` or two pipes.
TEST(SameOpenFile, IsTheVerySameFileOrPipeNotAnotherOfTheSameFileSystem) {
  char firstName[] = "/tmp/same-open-file-XXXXXX";
  char secondName[] = "/tmp/same-open-file-XXXXXX";
  Ends files;
  files.write = ::mkstemp(firstName);
  files.read = ::mkstemp(secondName);
  int again = ::open(firstName, O_RDONLY);
  ::unlink(firstName);
  ::unlink(secondName);
  Ends first, second;
  ASSERT_NO_FATAL_FAILURE(make(Screen::pipeWithRoom, first));
  ASSERT_NO_FATAL_FAILURE(make(Screen::pipeWithRoom, second));
  EXPECT_TRUE(sameOpenFile(files.write, again));
  EXPECT_FALSE(sameOpenFile(files.write, files.read));
  int joined = ::dup(first.write);  // as 2>&1 makes it
  EXPECT_TRUE(sameOpenFile(first.write, joined));
  EXPECT_FALSE(sameOpenFile(first.write, second.write));
  EXPECT_FALSE(sameOpenFile(files.write, -1));
  ::close(again);
  ::close(joined);
}

}  // namespace
}  // namespace tallyboard
