#include "console/frame_painter.h"

#include <algorithm>

#include "console/screen_layout.h"
#include "platform/signals.h"

namespace tallyboard {
namespace {

// The PC palette orders blue, green, cyan, red; ECMA-48 orders red, green, yellow, blue.
constexpr int ansiColourOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char resetAttributes[] = "\x1b[0m";
constexpr char homeAndErase[] = "\x1b[H\x1b[2J";

std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string attributesFor(const Cell& cell) {
  int foreground = cell.foreground < 8 ? 30 + ansiColourOf[cell.foreground]
                                       : 90 + ansiColourOf[cell.foreground - 8];
  int background = 40 + ansiColourOf[cell.background & 7];
  return "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

char shownCharacter(unsigned char character) {
  return character >= 0x20 && character < 0x7F ? static_cast<char>(character) : '?';
}

}  // namespace

std::string lastWordsOnSignal(bool terminal) {
  std::string words = resetAttributes;
  if (terminal) words += cursorTo(screenLayout::restingRow, 1);
  return words;
}

void leaveLastWordsOnSignal(const FdSink& screen) {
  signals::rememberScreen(screen.fd(), screen.way(), lastWordsOnSignal(screen.isTerminal()));
}

void FramePainter::screenChanged(const TextConsole& console) {
  if (++changesSinceCheck_ < changesPerClockCheck) return;
  changesSinceCheck_ = 0;
  if (frameDue()) paint(console);
}

bool FramePainter::frameDue() {
  return !painted_ || ticker_.nowNs() - lastFrameNs_ >= frameIntervalNs;
}

// Ctrl-Z during a frame waits for the end of its write, so the run may
// stop and go on inside paint(): then paint once more, or the screen would
// stay as the shell left it until the next change.
void FramePainter::repaintIfResumed(const TextConsole& console) {
  for (std::uint64_t seen = jobs_.continuations(); seen != continuationsShown_;) {
    paint(console);
    std::uint64_t after = jobs_.continuations();
    if (after == seen) break;
    seen = after;
  }
}

void FramePainter::paint(const TextConsole& console) { show(console, false); }

void FramePainter::paintLast(const TextConsole& console) { show(console, true); }

void FramePainter::show(const TextConsole& console, bool last) {
  painted_ = true;
  lastFrameNs_ = ticker_.nowNs();
  changesSinceCheck_ = 0;
  if (screenStalled_ && !last && !sink_.ready()) return;
  std::string frame;
  const std::uint64_t continuations = jobs_.continuations();
  if (screenStalled_ || console.clears() != clearsShown_ || continuations != continuationsShown_) {
    // Also clears what lies outside 80x25 on a larger terminal.
    frame += resetAttributes;
    frame += homeAndErase;
    clearsShown_ = console.clears();
    continuationsShown_ = continuations;
    shownKnown_ = false;
    terminalAttributes_ = -1;
  }
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = console.cell(row, column);
      Cell& shown = shown_[TextConsole::index(row, column)];
      if (shownKnown_ && shown == cell) continue;
      paintCell(frame, row, column, cell);
      shown = cell;
    }
  }
  shownKnown_ = true;
  frame += cursorTo(console.row(), std::min(console.column(), screenColumns));
  frame += resetAttributes;
  terminalRow_ = 0;
  terminalAttributes_ = -1;
  screenStalled_ = !sink_.write(frame);
}

void FramePainter::paintCell(std::string& frame, int row, int column, const Cell& cell) {
  if (row != terminalRow_ || column != terminalColumn_) frame += cursorTo(row, column);
  int attributes = cell.foreground << 4 | cell.background;
  if (attributes != terminalAttributes_) frame += attributesFor(cell);
  terminalAttributes_ = attributes;
  frame += shownCharacter(cell.character);
  // After the last column the terminal's cursor waits to wrap; no cell is
  // at column 81, so the next one is always positioned anew.
  terminalRow_ = row;
  terminalColumn_ = column + 1;
}

}  // namespace tallyboard
