#include <signal.h>
#include <unistd.h>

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
int countForOtherPrograms(const RunRequest& request) {
  writeFailuresComeBackAsErrors();
  // An --output file's temporary goes with the run a signal ends.
  signals::installSignalHandlers();
  PosixFileSystem files;
  SystemClock clock;
  SignalJobControl jobs;
  SteadyTicker ticker(jobs);
  FdSink errorOutput(STDERR_FILENO);
  FdDataOutput counts(STDOUT_FILENO, "standard output");
  DataServices services{files, clock, ticker, errorOutput, counts};
  return runDataForm(request, services);
}

// The help and the version are read, or piped to a pager that may take
// its time; a pipe closed early or a full disk fails as in any Unix tool.
int writeOut(const std::string& text) {
  writeFailuresComeBackAsErrors();
  try {
    FdDataOutput(STDOUT_FILENO, "standard output").write(text);
  } catch (const Failure& failure) {
    FdSink(STDERR_FILENO).write("tallyboard: " + std::string(failure.what()) + "\n");
    return exitFailed;
  }
  return exitDone;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
    case CommandLine::Action::help:
      return writeOut(usageText());
    case CommandLine::Action::version:
      return writeOut(versionText());
    case CommandLine::Action::usageError:
      // The problem quotes what was typed, which may hold any byte.
      FdSink(STDERR_FILENO)
          .write("tallyboard: " + printableText(command.problem) + "\nTry 'tallyboard --help'.\n");
      return exitUsage;
    case CommandLine::Action::run:
      break;
  }
  if (command.request.form) return countForOtherPrograms(command.request);
  return runOnTheRealSystem(command.request);
}
