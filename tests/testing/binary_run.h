#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyboard::testing {

std::string fakeTimeLibrary();

// What the process has read so far, all told (from /proc); -1 once it is gone.
long long bytesReadBy(pid_t pid);

struct BinaryResult {
  int exitStatus = -1;              // when it exited
  int signal = 0;                   // when a signal ended it
  std::string output;               // all it wrote to stdout
  std::string errors;               // all it wrote to stderr
  unsigned terminalLocalModes = 0;  // c_lflag of its terminal afterwards
};

// The real tallyboard binary, run in a directory on a date of our choosing.
struct BinaryRun {
  explicit BinaryRun(std::vector<std::string> arguments, std::string date = "1994-12-21 10:00:00")
      : arguments(std::move(arguments)), date(std::move(date)) {}

  std::vector<std::string> arguments;
  std::string date;  // the clock starts here and runs on
  // Above 1: every clock of the run, the monotonic one and its sleeps and
  // waits too, runs this many times as fast: a second's pause, or a wait
  // of a minute for a lock that is really held, passes in a moment.
  int clockRate = 1;
  std::optional<rlim_t> fileSizeLimit;
  // The clock library would take stdout's number for its own file: a run
  // with stdout closed names its day and has the real clock.
  bool closedStdout = false;
  bool closedStdin = false;       // likewise
  bool stderrIntoStdout = false;  // both on one pipe, as on one terminal
  bool noReader = false;          // stdout a pipe whose reader is gone before the run starts
  // Its own terminal (a pty) as stdin, stdout and stderr and as its
  // controlling terminal; finish() then also gives the terminal's mode.
  bool onTerminal = false;
  // That terminal full already when the run starts, as one far behind
  // its reader: the run's first frame finds no room.
  bool fullTerminal = false;
  // The clock stands still, monotonic time too: only a key ends the pause.
  bool frozenClock = false;
  std::vector<std::string> runAs;  // a command that runs it, such as setpriv
  bool fakeClock = true;           // false: the real clock, for a run that names its day
  std::string timeZone = "UTC";
  int outputPipeBytes = 0;  // the stdout pipe's size, when not the system's default
  // As a parent may leave them at exec: held off, each raised once so that
  // it waits pending; ignored.
  std::vector<int> pendingSignals;
  std::vector<int> ignoredSignals;
  // A process group of its own whose parent is in the session, as a shell's
  // job: unlike the test's own group, never an orphaned one, so a stop stops it.
  bool ownProcessGroup = false;
  // The stdout pipe non-blocking and shared with another writer at its
  // quickest: the first floodsOnRoom times the run finds room in it, the
  // other fills it before the run can write. Each byte of the flood is
  // floodByte, which the run never writes.
  int floodsOnRoom = 0;
  static constexpr char floodByte = '\0';
  // stderr a pipe full already when the run starts and read only by
  // finish(): a note the run writes holds it for as long as the sink waits.
  bool fullErrorPipe = false;

  // While it runs: reads what it wrote until `text` shows up; false if it
  // did not within ten seconds.
  bool waitForOutput(const std::string& text);
  // The same until what it wrote so far passes `seen`.
  bool waitForOutput(const std::function<bool(std::string_view)>& seen);

  BinaryResult run(const std::filesystem::path& directory) const;
  // Starts it with stdout into a pipe; finish() collects the result.
  pid_t start(const std::filesystem::path& directory);
  void closeOutput();  // the reader goes away
  // Without reading its output: true once it has ended, false if it did not within `seconds`.
  bool endsWithin(int seconds);
  // Reads its output `bytes` at a time with a pause between, to its end
  // (on its terminal, until it has ended).
  void readSlowly(std::size_t bytes, int pauseMs);
  int unreadOutputBytes() const;  // what waits in the stdout pipe
  // While it runs on its own terminal: c_lflag of that terminal now.
  unsigned terminalLocalModesNow() const;
  BinaryResult finish();

 private:
  bool hasEnded();
  void fillTerminal() const;
  pid_t pid_ = -1;
  int outputFd_ = -1;
  int errorsFd_ = -1;  // a file, so that a full pipe can never hold the run
  int terminalFd_ = -1;
  std::string received_;
  std::optional<int> waitStatus_;
};

}  // namespace tallyboard::testing
