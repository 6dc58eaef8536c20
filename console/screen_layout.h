#pragma once

namespace tallyboard {

// Where the run's screen puts things, and in which colours of the 16-colour
// text palette.
namespace colour {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int darkGrey = 8;
inline constexpr int lightMagenta = 13;
inline constexpr int yellow = 14;
}  // namespace colour

namespace screenLayout {
inline constexpr int firstBannerRow = 5;
inline constexpr int lastBannerRow = 22;
inline constexpr int statusRow = 23;
inline constexpr int colourStatusColumn = 1;
inline constexpr int plainStatusColumn = 30;
inline constexpr int doneColumn = 60;
}  // namespace screenLayout

}  // namespace tallyboard
