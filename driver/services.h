#pragma once

#include "console/frame_painter.h"
#include "console/keyboard.h"
#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/data_output.h"
#include "platform/date_text.h"
#include "platform/file_system.h"
#include "platform/ticker.h"

namespace tallyboard {

// Everything a run touches outside its own memory, so tests can put a fake
// in place of any of it.
struct Services {
  FileSystem& files;
  Clock& clock;
  Ticker& ticker;
  Keyboard& keyboard;
  TextConsole& console;
  FramePainter& painter;
  // stderr, for the operator when the screen is not read; when stderr is
  // the screen, held until the picture is done, as a line of its own would
  // scribble over it, and the trap's report is not given there at all.
  ByteSink& errorOutput;
  // Then a failure's detail is painted below its message instead.
  bool errorOutputIsTheScreen = false;
};

// What a run that writes the counts for other programs touches.
struct DataServices {
  FileSystem& files;
  Clock& clock;
  Ticker& ticker;              // for the lock of --output's directory
  ByteSink& errorOutput;       // stderr
  DataOutput& standardOutput;  // stdout
};

}  // namespace tallyboard
