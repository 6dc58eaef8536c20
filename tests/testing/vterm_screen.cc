/*
 * Feeds bytes to a libvterm terminal and answers questions about what it then shows. Text and rows
 * are built from cell, which asks the screen layer, while cursor and pen come from the state
 * layer. Rows and columns count from 1 here but from 0 in libvterm, so positions are shifted by
 * one each way.
 */
#include "tests/testing/vterm_screen.h"

#include <vterm.h>

namespace tallyboard::testing {
namespace {

int paletteIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  // -2 marks a colour without a PC number: direct RGB, or a palette index above 15.
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -2;
  // ECMA-48 numbers red 1, yellow 3, blue 4, cyan 6; the PC numbers blue 1, cyan 3, red 4, brown 6.
  constexpr int pcColourOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int index = colour.indexed.idx;
  // Bit 3, the bright half of the palette, is kept and the low three bits are renumbered: index 11
  // is 8 + 3, which gives 8 | 6 = 14, yellow.
  return (index & 8) | pcColourOf[index & 7];
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns) : columns_(columns) {
  terminal_ = vterm_new(rows, columns);
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_reset(screen_, 1);
}

// This frees the screen as well, which belongs to the terminal.
VtermScreen::~VtermScreen() { vterm_free(terminal_); }

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

ShownCell VtermScreen::cell(int row, int column) const {
  VTermScreenCell shown{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &shown);
  // A cell never written holds 0 and reads as a space; what lies outside ASCII reads as '#'. Each
  // cell thus gives one char, and column c is at c - 1 in rowText.
  char character =
      shown.chars[0] == 0 ? ' ' : static_cast<char>(shown.chars[0] < 128 ? shown.chars[0] : '#');
  return {character, paletteIndex(shown.fg, true), paletteIndex(shown.bg, false)};
}

std::string VtermScreen::text(int row, int column, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) text += cell(row, column + i).character;
  return text;
}

std::string VtermScreen::rowText(int row) const { return text(row, 1, columns_); }

int VtermScreen::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row + 1;
}

int VtermScreen::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col + 1;
}

bool VtermScreen::penIsDefault() const {
  VTermState* state = vterm_obtain_state(terminal_);
  VTermValue value{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  bool defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  bool defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
  return defaultForeground && defaultBackground && !value.boolean;
}

}  // namespace tallyboard::testing
