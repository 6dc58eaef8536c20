#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/frame_painter.h"
#include "console/terminal_keyboard.h"
#include "driver/command_line.h"
#include "driver/program_driver.h"
#include "platform/byte_sink.h"
#include "platform/data_output.h"
#include "platform/failure.h"
#include "platform/printable.h"
#include "platform/signals.h"

namespace {

using namespace tallyboard;

// What a write to stdout goes to: STDOUT_FILENO, or where stdout was
// closed when the run began, a number no descriptor has, so that the write
// fails as it would have ("Bad file descriptor").
constexpr int stdoutClosedAtStart = -1;

int toldOnStderr(const std::string& message, int exitStatus) {
  FdSink(STDERR_FILENO).write("tallyboard: " + message + "\n");
  return exitStatus;
}

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Whoever started the run may have left 0, 1 or 2 closed (`2>&-`, a
// daemon's child). The next file the run opened would take that number,
// and the screen, a note or a document meant for it would land in a
// bulletin or on stderr. Each closed one is opened on /dev/null, in the
// way its users need, before the run opens anything: open gives the
// lowest free number, so each takes the one it fills. Returns where
// stdout's writes go, or a Failure when /dev/null cannot be opened.
int fillClosedStandardDescriptors() {
  int output = STDOUT_FILENO;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!isClosed(fd)) continue;
    if (fd == STDOUT_FILENO) output = stdoutClosedAtStart;
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0)
      throw Failure(describeError("Cannot open /dev/null", errno));
  }
  return output;
}

// A reader gone away (a screen nobody reads, a pipe closed early) must not
// end the run, nor a file-size limit: both come back as errors from the
// write instead.
void writeFailuresComeBackAsErrors() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

int runOnTheRealSystem(const RunRequest& request) {
  writeFailuresComeBackAsErrors();
  signals::installSignalHandlers();

  PosixFileSystem files;
  SystemClock clock;
  SignalJobControl jobs;
  SteadyTicker ticker(jobs);
  FdSink screen(STDOUT_FILENO);
  leaveLastWordsOnSignal(screen);
  FramePainter painter(screen, ticker, jobs);
  TextConsole console(&painter);
  TerminalKeyboard keyboard(STDIN_FILENO);
  // On a terminal stderr is the screen: a line written there would
  // scribble over the picture, so the trap paints what it would say and
  // the notes of a run go below the picture once it is done.
  const bool errorOutputIsTheScreen = sameOpenFile(STDOUT_FILENO, STDERR_FILENO);
  HeldSink notesForLater;
  FdSink standardError(STDERR_FILENO);
  ByteSink& errorOutput =
      errorOutputIsTheScreen ? static_cast<ByteSink&>(notesForLater) : standardError;
  Services services{files,   clock,   ticker,      keyboard,
                    console, painter, errorOutput, errorOutputIsTheScreen};
  int status = runProgram(request, services);
  standardError.write(notesForLater.held());
  return status;
}

// The counts for other programs: stdout carries the document alone and
// stderr every failure, and the terminal's modes are left as they are.
int countForOtherPrograms(const RunRequest& request, int output) {
  writeFailuresComeBackAsErrors();
  // An --output file's temporary goes with the run a signal ends.
  signals::installSignalHandlers();
  PosixFileSystem files;
  SystemClock clock;
  SignalJobControl jobs;
  SteadyTicker ticker(jobs);
  FdSink errorOutput(STDERR_FILENO);
  FdDataOutput counts(output, "standard output");
  DataServices services{files, clock, ticker, errorOutput, counts};
  return runDataForm(request, services);
}

// The help and the version are read, or piped to a pager that may take
// its time; a pipe closed early or a full disk fails as in any Unix tool.
int writeOut(const std::string& text, int output) {
  writeFailuresComeBackAsErrors();
  try {
    FdDataOutput(output, "standard output").write(text);
  } catch (const Failure& failure) {
    return toldOnStderr(failure.what(), exitFailed);
  }
  return exitDone;
}

}  // namespace

int main(int argc, char** argv) {
  int output = STDOUT_FILENO;
  try {
    output = fillClosedStandardDescriptors();
  } catch (const Failure& failure) {
    return toldOnStderr(failure.what(), exitFailed);
  }
  CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
    case CommandLine::Action::help:
      return writeOut(usageText(), output);
    case CommandLine::Action::version:
      return writeOut(versionText(), output);
    case CommandLine::Action::usageError:
      // The problem quotes what was typed, which may hold any byte.
      return toldOnStderr(printableText(command.problem) + "\nTry 'tallyboard --help'.", exitUsage);
    case CommandLine::Action::run:
      break;
  }
  if (command.request.form) return countForOtherPrograms(command.request, output);
  return runOnTheRealSystem(command.request);
}
