#include "console/frame_painter.h"

#include <gtest/gtest.h>

#include <tuple>

#include "console/screen_layout.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard {
namespace {

using testing::FakeTicker;
using testing::StringSink;
using testing::VtermScreen;

void expectSameScreen(const TextConsole& console, const VtermScreen& terminal) {
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = console.cell(row, column);
      auto shown = terminal.cell(row, column);
      ASSERT_EQ(shown.character, static_cast<char>(cell.character)) << row << "," << column;
      ASSERT_EQ(shown.foreground, cell.foreground) << row << "," << column;
      ASSERT_EQ(shown.background, cell.background) << row << "," << column;
    }
  }
  EXPECT_EQ(terminal.cursorRow(), console.row());
  EXPECT_EQ(terminal.cursorColumn(), std::min(console.column(), screenColumns));
  EXPECT_TRUE(terminal.penIsDefault()) << "attributes are reset after every frame";
}

struct CountingTicker : FakeTicker {
  std::int64_t nowNs() override {
    ++reads;
    return FakeTicker::nowNs();
  }
  int reads = 0;
};

struct Painted {
  CountingTicker ticker;
  StringSink sink;
  testing::FakeJobControl jobs;
  FramePainter painter{sink, ticker, jobs};
  TextConsole console{&painter};
  VtermScreen terminal;

  void paint() {
    std::size_t before = sink.text.size();
    painter.paint(console);
    terminal.feed(std::string_view(sink.text).substr(before));
  }
};

TEST(FramePainter, TerminalShowsEveryColourOfTheModel) {
  Painted p;
  p.terminal.feed("left over from the shell\r\n\x1b[1;31mstale");
  p.console.clear();
  for (int colour = 0; colour < 16; ++colour) {
    p.console.setColour(colour, colour % 8);
    p.console.moveTo(colour + 1, colour + 1);
    p.console.write("Brambleco");
  }
  p.console.setColour(14, 1);
  p.console.moveTo(25, 72);
  p.console.write("corner!!");  // the bottom right cell must not scroll a real terminal
  p.console.moveTo(24, 1);
  p.paint();
  expectSameScreen(p.console, p.terminal);
}

// The colours the run paints by name reach the terminal as the colours of
// those names: the header's credit light magenta, a failure yellow on blue.
TEST(FramePainter, EachNamedColourReachesTheTerminalAsThatColour) {
  const std::pair<int, std::string_view> named[] = {{colour::black, "30"},
                                                    {colour::blue, "34"},
                                                    {colour::darkGrey, "90"},
                                                    {colour::lightMagenta, "95"},
                                                    {colour::yellow, "93"}};
  for (const auto& [colour, ecma] : named) {
    SCOPED_TRACE(ecma);
    Painted p;
    p.console.setColour(colour, colour::blue);
    p.console.write("x");
    p.paint();
    EXPECT_NE(p.sink.text.find("\x1b[0;" + std::string(ecma) + ";44mx"), std::string::npos);
  }
}

// A failure before the header (a clock outside the years a log's name can
// stand for) paints a console that was never cleared: every cell of it, the
// blanks grey on black, whatever the shell left there.
TEST(FramePainter, AConsoleNeverClearedIsPaintedWholeInGreyOnBlack) {
  Painted p;
  p.terminal.feed("\x1b[3;1H\x1b[44mleft over from the shell");
  p.console.setColour(colour::yellow, colour::blue);
  p.console.writeLine("The date 01-01-2100 is outside the years 1900 to 2099.");
  p.paint();
  expectSameScreen(p.console, p.terminal);
  EXPECT_EQ(p.terminal.text(1, 1, 8), "The date") << "from the top left corner";
  for (int column = 1; column <= screenColumns; ++column) {
    auto shown = p.terminal.cell(3, column);
    ASSERT_EQ(std::make_tuple(shown.character, shown.foreground, shown.background),
              std::make_tuple(' ', int{colour::lightGrey}, int{colour::black}))
        << column;
  }
}

// The first frame erases the whole terminal: on one larger than 80x25,
// nothing the shell left beside or below the picture stays there.
TEST(FramePainter, TheFirstFrameErasesALargerTerminalWhole) {
  Painted p;
  VtermScreen larger(30, 100);
  larger.feed("\x1b[1;85Hbeside\x1b[27;1Hbelow");
  p.console.clear();
  p.console.writeLine("the run's picture");
  p.paint();
  larger.feed(p.sink.text);
  EXPECT_EQ(larger.text(1, 1, 17), "the run's picture");
  EXPECT_EQ(larger.text(1, 85, 6), std::string(6, ' '));
  EXPECT_EQ(larger.text(27, 1, 5), std::string(5, ' '));
}

// A frame ends with the cursor where the model has it and the colours
// reset, so the next frame's first cell is placed and coloured anew, also
// the one right after the cell the frame before painted last.
TEST(FramePainter, TheNextFramesFirstCellIsPlacedAndColouredAnew) {
  Painted p;
  p.console.clear();
  p.paint();
  p.console.setColour(0, 0);
  for (int column : {10, 11}) {
    p.console.moveTo(1, column);
    p.console.write("A");
    p.console.moveTo(20, 1);
    p.paint();
  }
  expectSameScreen(p.console, p.terminal);
}

TEST(FramePainter, LaterFramesSendOnlyWhatChanged) {
  Painted p;
  p.console.clear();
  p.console.writeLine(std::string(76, '-'));
  p.paint();
  std::size_t firstFrame = p.sink.text.size();

  p.paint();
  std::size_t unchangedFrame = p.sink.text.size() - firstFrame;
  EXPECT_LT(unchangedFrame, 16u) << "no cells, only the cursor and the reset";

  p.console.moveTo(10, 20);
  p.console.setColour(12, 0);
  p.console.write("X");
  p.paint();
  std::size_t oneCellFrame = p.sink.text.size() - firstFrame - unchangedFrame;
  EXPECT_LT(oneCellFrame, 40u);
  expectSameScreen(p.console, p.terminal);
}

TEST(FramePainter, ScrolledScreenIsRepaintedCorrectly) {
  Painted p;
  p.console.clear();
  for (int row = 1; row <= 25; ++row) {
    p.console.moveTo(row, row);
    p.console.setColour(row % 15 + 1, 0);
    p.console.write("row");
  }
  p.paint();
  p.console.setColour(14, 1);
  p.console.moveTo(24, 1);
  p.console.writeLine("No Log file Found.");
  p.paint();
  expectSameScreen(p.console, p.terminal);
}

TEST(FramePainter, PaintsAtMostOncePerFrameInterval) {
  Painted p;
  p.console.clear();
  for (int i = 0; i < 100000; ++i) p.console.write("x");
  EXPECT_EQ(p.sink.writes, 1) << "the clock never moved, so one frame only";
  EXPECT_LE(p.ticker.reads, 100000 / FramePainter::changesPerClockCheck + 2)
      << "the clock is read only once in so many changes";

  p.ticker.now += FramePainter::frameIntervalNs;
  for (unsigned i = 0; i < FramePainter::changesPerClockCheck; ++i) p.console.write("y");
  EXPECT_EQ(p.sink.writes, 2);
}

// The terminal gets the cut frame's first bytes, then nothing until it
// takes bytes again: what it shows then must be the model, whole; and so
// again after a second stall, as of a terminal held by Ctrl-S twice.
TEST(FramePainter, AFrameCutShortIsFollowedByTheWholeScreenOnceTheScreenTakesBytes) {
  Painted p;
  p.console.clear();
  p.console.writeLine(std::string(76, '-'));
  p.paint();
  for (int stall = 1; stall <= 2; ++stall) {
    SCOPED_TRACE(stall);
    p.sink.room = 30;
    p.console.moveTo(10, 1);
    p.console.setColour(12, stall);
    p.console.write(std::string(80, 'A'));
    p.paint();
    int writesWhenCut = p.sink.writes;

    p.console.moveTo(12, 1);
    p.console.write("while nobody reads");
    p.paint();
    EXPECT_EQ(p.sink.writes, writesWhenCut) << "a stalled screen is not waited for again";

    p.sink.room = SIZE_MAX;
    p.console.moveTo(5, 5);
    p.console.write("!");
    p.paint();
    expectSameScreen(p.console, p.terminal);
  }
}

TEST(FramePainter, TheLastFrameIsWaitedForEvenOnAScreenThatStalled) {
  Painted p;
  p.console.clear();
  p.sink.room = 10;
  p.paint();
  int writesWhenCut = p.sink.writes;
  p.sink.room = 0;
  p.console.writeLine("DONE!");
  p.painter.paintLast(p.console);
  EXPECT_EQ(p.sink.writes, writesWhenCut + 1);
}

// While the run was stopped the shell wrote over the screen; going on, the
// run paints the whole of it again, and only then: the frames after that
// send only what changed.
TEST(FramePainter, AfterTheProcessWentOnTheWholeScreenIsPaintedAgain) {
  Painted p;
  p.console.clear();
  p.console.setColour(13, 0);
  p.console.writeLine("the run's picture");
  p.paint();
  std::size_t before = p.sink.text.size();
  p.painter.repaintIfResumed(p.console);
  EXPECT_EQ(p.sink.text.size(), before) << "nothing to repaint while the run was not stopped";

  p.terminal.feed("\x1b[2J\x1b[HPROMPT> fg\r\n");
  p.jobs.continued = 1;
  p.painter.repaintIfResumed(p.console);
  p.terminal.feed(std::string_view(p.sink.text).substr(before));
  expectSameScreen(p.console, p.terminal);

  std::size_t repainted = p.sink.text.size();
  p.console.moveTo(5, 5);
  p.console.write("!");
  p.paint();
  EXPECT_EQ(p.sink.text.find("\x1b[2J", repainted), std::string::npos)
      << "the continue was repainted once; later frames send only what changed";
  EXPECT_LT(p.sink.text.size() - repainted, 40u);
  expectSameScreen(p.console, p.terminal);
}

// Stopped and taken up again while the repaint itself was being written:
// the shell wrote over it meanwhile, so it is painted once more.
TEST(FramePainter, AStopDuringTheRepaintPaintsOnceMore) {
  struct StoppedDuringWrite : public ByteSink {
    bool write(std::string_view bytes) override {
      text.append(bytes);
      if (++writes == 2) {
        text += "\x1b[2J\x1b[HPROMPT> fg\r\n";
        ++jobs.continued;
      }
      return true;
    }
    bool ready() override { return true; }
    std::string text;
    int writes = 0;
    testing::FakeJobControl jobs;
  } sink;
  FakeTicker ticker;
  FramePainter painter{sink, ticker, sink.jobs};
  TextConsole console{&painter};
  console.clear();
  console.writeLine("the run's picture");
  painter.paint(console);
  ++sink.jobs.continued;
  painter.repaintIfResumed(console);
  EXPECT_EQ(sink.writes, 3);
  VtermScreen terminal;
  terminal.feed(sink.text);
  expectSameScreen(console, terminal);
}

}  // namespace
}  // namespace tallyboard
