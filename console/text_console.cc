#include "console/text_console.h"

#include <algorithm>
#include <bit>

namespace tallyboard {
namespace {

constexpr int scrollingRows = 24;

// A banner per log line makes this the busiest loop of a run: one store a cell.
void fillCellsWith(Cell* cells, std::string_view text, Cell colour) {
  if constexpr (std::endian::native == std::endian::little) {
    auto packed = std::bit_cast<std::uint32_t>(colour) & ~0xFFu;
    for (char c : text) *cells++ = std::bit_cast<Cell>(packed | static_cast<unsigned char>(c));
  } else {
    for (char c : text) {
      colour.character = static_cast<unsigned char>(c);
      *cells++ = colour;
    }
  }
}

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

void TextConsole::fillCells(Cell* cells, std::string_view text) const { fillCellsWith(cells, text, blank()); }

void TextConsole::putText(std::string_view text) {
  int length = static_cast<int>(text.size());
  int room = screenColumns + 1 - column_;
  if (length <= room) {
    // Within the row, as nearly all text is: no wrap to watch for.
    fillCells(&cells_[index(row_, column_)], text);
    column_ += length;
    return;
  }
  if (column_ != 1) endLine();
  for (char c : text) put(static_cast<unsigned char>(c));
}

void TextConsole::put(unsigned char character) {
  if (column_ > screenColumns) endLine();
  cells_[index(row_, column_)] = Cell{character, foreground_, background_, 0};
  ++column_;
}

void TextConsole::endLine() {
  column_ = 1;
  if (row_ < scrollingRows) {
    ++row_;
    return;
  }
  auto rowStart = [this](int row) { return cells_.begin() + index(row, 1); };
  std::copy(rowStart(2), rowStart(scrollingRows + 1), rowStart(1));
  std::fill(rowStart(scrollingRows), rowStart(scrollingRows + 1), blank());
  row_ = scrollingRows;
}

void TextConsole::changed() {
  if (observer_) observer_->screenChanged(*this);
}

}  // namespace tallyboard
