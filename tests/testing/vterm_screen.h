#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tallyboard::testing {

struct ShownCell {
  char character;
  // PC palette numbers (1 blue, 4 red, 8 dark grey, 14 yellow), or -1 for
  // the terminal's default colour.
  int foreground;
  int background;
};

// A real terminal emulator (libvterm) that the program's output is fed to.
class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  ShownCell cell(int row, int column) const;  // counted from 1
  std::string rowText(int row) const;
  std::string text(int row, int column, int length) const;
  int cursorRow() const;
  int cursorColumn() const;
  // The pen the terminal would draw the next text with.
  bool penIsDefault() const;

 private:
  VTerm* terminal_;
  VTermScreen* screen_;
  int columns_;
};

}  // namespace tallyboard::testing
