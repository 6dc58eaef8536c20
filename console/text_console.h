#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tallyboard {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

// Colours are the PC text palette's numbers: 0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 to 15 their bright kin.
struct Cell {
  unsigned char character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

class TextConsole;

// Told after every change, so a painter can decide when to show the screen.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void screenChanged(const TextConsole& console) = 0;
  // Whether the screen is due to be shown, by the pace of its frames.
  virtual bool frameDue() { return false; }
  // Shows the screen now: the program is about to wait.
  virtual void showNow(const TextConsole&) {}
};

// The 80x25 colour text screen as a model: rows and columns count from 1.
// Row 25 never scrolls: ending a line on row 24 or 25 scrolls rows 1 to 24.
class TextConsole {
 public:
  explicit TextConsole(ScreenObserver* observer = nullptr);

  void clear();
  void setColour(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  void moveTo(int row, int column);
  void write(std::string_view text);  // leaves the cursor behind the text
  void writeLine(std::string_view text);
  bool frameDue() { return observer_ && observer_->frameDue(); }
  void showNow() {
    if (observer_) observer_->showNow(*this);
  }

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  const std::array<Cell, screenRows * screenColumns>& cells() const { return cells_; }
  int row() const { return row_; }
  // 81 when the last text filled the row; the next character wraps.
  int column() const { return column_; }
  std::uint64_t clears() const { return clears_; }

  static int index(int row, int column) { return (row - 1) * screenColumns + (column - 1); }

 private:
  void putText(std::string_view text);
  void put(unsigned char character);
  void endLine();
  void changed();
  Cell blank() const { return Cell{' ', foreground_, background_}; }

  std::array<Cell, screenRows * screenColumns> cells_;
  int row_ = 1;
  int column_ = 1;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  std::uint64_t clears_ = 0;
  ScreenObserver* observer_;
};

}  // namespace tallyboard
