#pragma once

#include "console/frame_painter.h"
#include "console/keyboard.h"
#include "console/text_console.h"
#include "platform/byte_sink.h"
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
  ByteSink& errorOutput;  // for the operator when the screen is not read
};

}  // namespace tallyboard
