/*
 * Lets a test run the program through one object: keyboard and painter are built on the same
 * ticker, and the painter on a string sink.
 */
#pragma once

#include <string>
#include <vector>

#include "console/frame_painter.h"
#include "driver/command_line.h"
#include "driver/services.h"
#include "tests/testing/fake_services.h"

namespace tallyboard::testing {

// The whole program's services with fakes for time, keys and screen.
struct FakeWorld {
  explicit FakeWorld(CalendarDate today = {1994, 12, 21}) : clock(today) {}
  int run(const std::vector<std::string>& baseWords);
  int run(const std::vector<std::string>& baseWords, FileSystem& files);
  int run(const RunRequest& request, FileSystem& files);

  PosixFileSystem realFiles;
  FakeClock clock;
  FakeTicker ticker;
  // Members are built in the order declared, so the ticker must stay above the keyboard and the
  // painter.
  FakeKeyboard keyboard{ticker};
  StringSink sink;
  FakeJobControl jobs;
  FramePainter painter{sink, ticker, jobs};
  TextConsole console{&painter};
  StringSink errorOutput;
  StringDataOutput standardOutput;
  bool errorOutputIsTheScreen = false;
};

}  // namespace tallyboard::testing
