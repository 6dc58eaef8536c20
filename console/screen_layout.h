#pragma once

namespace tallyboard {

// Where the run's screen puts things, and in which colours of the 16-colour
// text palette.
namespace colour {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int lightGrey = 7;
inline constexpr int darkGrey = 8;
inline constexpr int lightMagenta = 13;
inline constexpr int yellow = 14;
}  // namespace colour

// Every place the run writes on the 80x25 screen, rows and columns from 1.
// Ending a line moves to column 1 of the next row, except on row 24 or 25:
// there it scrolls rows 1 to 24 up by one and stays on row 24, which is why
// a failure on row 23 or 24 pushes the picture up rather than running off.
namespace screenLayout {
// The header, from row 1: a rule, the credit, a rule, each written from
// column 1 and ended, which leaves the cursor on row 4.
inline constexpr int headerRuleLength = 76;
// The banners, one per log line, anywhere on these rows.
inline constexpr int firstBannerRow = 5;
inline constexpr int lastBannerRow = 22;
// The two status texts share row 23, the second from column 30; the second
// ends its line, which leaves the cursor on row 24.
inline constexpr int statusRow = 23;
inline constexpr int colourStatusColumn = 1;
inline constexpr int plainStatusColumn = 30;
// Where the second status text leaves the cursor, and so where a whole run
// leaves it for the shell's prompt.
inline constexpr int restingRow = statusRow + 1;
// "DONE!" after the pause, on the status row.
inline constexpr int doneColumn = 60;
// A failure's message has no place of its own: it is written at the cursor,
// wherever the failing step left it (row 4 below the header before any
// banner, the row below the newest banner during the scan, row 23 or 24
// while the bulletins are written).
}  // namespace screenLayout

}  // namespace tallyboard
