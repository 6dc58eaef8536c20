#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/frame_painter.h"
#include "console/keyboard.h"
#include "driver/information.h"
#include "driver/program_driver.h"
#include "platform/byte_sink.h"
#include "platform/exit_cleanup.h"

int main(int argc, char** argv) {
  using namespace tallyboard;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (auto information = informationRequested(arguments)) {
    FdSink(STDOUT_FILENO).write(*information);
    return exitDone;
  }
  // A screen nobody reads must not end the run, nor a file-size limit: both
  // come back as errors from the write instead.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  exitCleanup::installSignalHandlers();

  PosixFileSystem files;
  SystemClock clock;
  SteadyTicker ticker;
  FdSink screen(STDOUT_FILENO);
  FramePainter painter(screen, ticker);
  TextConsole console(&painter);
  TerminalKeyboard keyboard(STDIN_FILENO);
  Services services{files, clock, ticker, keyboard, console, painter};
  return runProgram(arguments, services);
}
