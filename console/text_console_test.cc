/*
 * Pins down where text lands, when rows scroll and which colours cells get, by driving a fresh
 * console through its public calls and reading back cells and cursor. The wrap cases are one table
 * run through a single parameterised test, while the other tests set up their own screens. Only
 * the frame test attaches an observer.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_layout.h"
#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using testing::rowText;

// Start position, text length and ending go in; the first character's cell and the cursor come
// out. That cell is where the character stands after any scroll, not where it was written.
struct WrapCase {
  const char* name;
  int row, column;
  int length;
  bool endLine;
  int firstRow, firstColumn;  // where the text's first character lands
  int cursorRow, cursorColumn;
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class WrapRule : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapRule, PlacesTextAndCursor) {
  const WrapCase& c = GetParam();
  TextConsole console;
  console.clear();
  console.moveTo(c.row, c.column);
  std::string text(c.length, 'x');
  // A mark unlike the rest shows where the text starts; the length must be at least 1 for front()
  // to be valid.
  text.front() = 'F';
  c.endLine ? console.writeLine(text) : console.write(text);
  EXPECT_EQ(console.cell(c.firstRow, c.firstColumn).character, 'F');
  EXPECT_EQ(console.row(), c.cursorRow);
  EXPECT_EQ(console.column(), c.cursorColumn);
}

// In the last case column 31 leaves room for 50, so 60 characters first move to row 24, and ending
// that line scrolls them up to row 23. The 85 characters from column 1 fill row 5 and put 5 on row
// 6, leaving the cursor in column 6.
INSTANTIATE_TEST_SUITE_P(
    TextConsole, WrapRule,
    ::testing::Values(WrapCase{"fits", 5, 10, 9, false, 5, 10, 5, 19},
                      WrapCase{"fitsExactlyToColumn80", 5, 72, 9, false, 5, 72, 5, 81},
                      WrapCase{"tooLongMovesToNextRowFirst", 5, 73, 9, false, 6, 1, 6, 10},
                      WrapCase{"tooLongAtColumnOneRunsOn", 5, 1, 85, false, 5, 1, 6, 6},
                      WrapCase{"fullRowThenEndLineMovesOnce", 5, 1, 80, true, 5, 1, 6, 1},
                      WrapCase{"endLineOnRow23GoesTo24", 23, 60, 5, true, 23, 60, 24, 1},
                      WrapCase{"endLineOnRow24Scrolls", 24, 1, 18, true, 23, 1, 24, 1},
                      WrapCase{"endLineOnRow25ScrollsAndLandsOn24", 25, 1, 5, true, 25, 1, 24, 1},
                      WrapCase{"tooLongOnRow23BehindStatus", 23, 31, 60, true, 23, 1, 24, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextConsole, ScrollMovesRowsOneTo24AndLeavesRow25) {
  TextConsole console;
  console.clear();
  for (int row = 1; row <= 25; ++row) {
    console.moveTo(row, 1);
    // Rows get 'A' to 'Y'; write ends no line here, so even row 25 does not scroll yet.
    console.write(std::string(1, static_cast<char>('A' + row - 1)));
  }
  console.setColour(colour::yellow, colour::blue);
  console.moveTo(24, 5);
  // An empty text still ends the line, which scrolls the 'X' from row 24 to row 23.
  console.writeLine("");
  EXPECT_EQ(rowText(console, 1)[0], 'B');
  EXPECT_EQ(rowText(console, 23)[0], 'X');
  EXPECT_EQ(rowText(console, 24), std::string(80, ' '));
  EXPECT_EQ(console.cell(24, 80).background, colour::blue)
      << "the new row is blank in the current colour";
  EXPECT_EQ(console.cell(24, 1).foreground, colour::yellow);
  EXPECT_EQ(rowText(console, 25)[0], 'Y');
}

TEST(TextConsole, OnlyWrittenCellsTakeTheColour) {
  TextConsole console;
  console.clear();
  console.setColour(colour::lightMagenta, colour::black);
  console.moveTo(2, 3);
  console.write("ab");
  console.setColour(std::nullopt, colour::blue);
  console.write("c");
  // Columns 2 and 6 border the text and keep the colours that clear gave them.
  EXPECT_EQ(console.cell(2, 2), (Cell{' ', colour::lightGrey, colour::black}));
  EXPECT_EQ(console.cell(2, 3), (Cell{'a', colour::lightMagenta, colour::black}));
  EXPECT_EQ(console.cell(2, 5), (Cell{'c', colour::lightMagenta, colour::blue}));
  EXPECT_EQ(console.cell(2, 6), (Cell{' ', colour::lightGrey, colour::black}));
}

// A frame is due when the painter's pace says so, and never without one:
// the scan paints before each read only then.
TEST(TextConsole, AFrameIsDueOnlyWhenItsObserverSaysSo) {
  struct Pace : ScreenObserver {
    void screenChanged(const TextConsole&) override {}
    bool frameDue() override { return due; }
    bool due = false;
  } pace;
  TextConsole console(&pace);
  EXPECT_FALSE(console.frameDue());
  pace.due = true;
  EXPECT_TRUE(console.frameDue());
  EXPECT_FALSE(TextConsole().frameDue());
}

TEST(TextConsole, ClearBlanksInCurrentColourAndHomesCursor) {
  TextConsole console;
  console.setColour(colour::yellow, colour::blue);
  console.moveTo(9, 9);
  console.clear();
  // The last cell shows that clear reaches row 25 too, which scrolling leaves alone.
  EXPECT_EQ(console.cell(25, 80), (Cell{' ', colour::yellow, colour::blue}));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

}  // namespace
}  // namespace tallyboard
