/*
 * Models a text screen as an array of cells plus a cursor and the current colours. Public writes
 * go through putText and endLine, which alter the model, and then report once through changed, so
 * an observer sees a whole write and not half of one. Moving the cursor or setting colours reports
 * nothing.
 */
#include "console/text_console.h"

#include <algorithm>

namespace tallyboard {
namespace {

constexpr int scrollingRows = 24;

}  // namespace

TextConsole::TextConsole(ScreenObserver* observer) : observer_(observer) { cells_.fill(Cell{}); }

void TextConsole::clear() {
  cells_.fill(blank());
  row_ = 1;
  column_ = 1;
  ++clears_;
  changed();
}

void TextConsole::setColour(std::optional<int> foreground, std::optional<int> background) {
  // The masks wrap rather than clamp: foreground 17 becomes 1, and so does background 9.
  if (foreground) foreground_ = static_cast<std::uint8_t>(*foreground & 15);
  if (background) background_ = static_cast<std::uint8_t>(*background & 7);
}

void TextConsole::moveTo(int row, int column) {
  row_ = std::clamp(row, 1, screenRows);
  column_ = std::clamp(column, 1, screenColumns);
}

void TextConsole::write(std::string_view text) {
  putText(text);
  changed();
}

void TextConsole::writeLine(std::string_view text) {
  putText(text);
  endLine();
  changed();
}

void TextConsole::putText(std::string_view text) {
  int length = static_cast<int>(text.size());
  // At column 72 the room is 9; at 81 it is 0, so only an empty text still fits.
  int room = screenColumns + 1 - column_;
  if (length <= room) {
    // Within the row, as nearly all text is: no wrap to watch for.
    Cell* cell = &cells_[index(row_, column_)];
    for (char c : text) *cell++ = Cell{static_cast<unsigned char>(c), foreground_, background_};
    column_ += length;
    return;
  }
  if (column_ != 1) endLine();
  for (char c : text) put(static_cast<unsigned char>(c));
}

void TextConsole::put(unsigned char character) {
  if (column_ > screenColumns) endLine();
  cells_[index(row_, column_)] = Cell{character, foreground_, background_};
  ++column_;
}

void TextConsole::endLine() {
  column_ = 1;
  if (row_ < scrollingRows) {
    ++row_;
    return;
  }
  auto rowStart = [this](int row) { return cells_.begin() + index(row, 1); };
  // Copying forward is right because each row moves to a lower index; row 25 lies past the range.
  std::copy(rowStart(2), rowStart(scrollingRows + 1), rowStart(1));
  std::fill(rowStart(scrollingRows), rowStart(scrollingRows + 1), blank());
  row_ = scrollingRows;
}

void TextConsole::changed() {
  if (observer_) observer_->screenChanged(*this);
}

}  // namespace tallyboard
