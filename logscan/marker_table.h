#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "tally/event_kinds.h"

namespace tallyboard {

// What a line is tested for: it adds one to the tally when it holds the
// marker, unless it also holds the word that shuts it out. "QWK" is the
// offline mail packet and "REP" its reply: moving those is no download or
// upload of a file. Each row names the kind it feeds by its key in
// eventKinds.
struct Marker {
  consteval Marker(std::string_view text, std::string_view unlessLineHolds,
                   std::string_view kindKey)
      : text(text), unlessLineHolds(unlessLineHolds), tally(eventKindKeyed(kindKey).field) {}

  std::string_view text;
  std::string_view unlessLineHolds;
  Count UsageTallies::*tally;
};

inline constexpr auto markerTable = std::to_array<Marker>({
    {"++", "", "callers"},
    {" Hung up", "", "carrier_drops"},
    {"X-", "", "doors"},
    {"P+", "", "messages"},
    {"E+", "", "messages"},
    {"D-", "QWK", "downloads"},
    {"U+", "REP", "uploads"},
    {"N+", "", "new_users"},
});

// What the block classifier relies on, checked whenever the table changes.
namespace markerRules {

constexpr bool holdsNone(std::string_view word, std::string_view bytes) {
  return word.find_first_of(bytes) == std::string_view::npos;
}
constexpr bool isAscii(std::string_view word) {
  for (char c : word) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}
constexpr bool everyWord(bool (*rule)(std::string_view)) {
  for (const Marker& marker : markerTable) {
    if (!rule(marker.text) || !rule(marker.unlessLineHolds)) return false;
  }
  return true;
}
}  // namespace markerRules

// A kind that no marker feeds would always show 0.
static_assert(
    [] {
      for (const EventKind& kind : eventKinds) {
        if (std::none_of(markerTable.begin(), markerTable.end(),
                         [&](const Marker& marker) { return marker.tally == kind.field; }))
          return false;
      }
      return true;
    }(),
    "a kind of event that no marker feeds");

// A marker is found inside a line: a line end, a NUL or the end-of-log byte
// in one could never be found, and would confuse the line ends.
static_assert(markerRules::everyWord([](std::string_view word) {
                return markerRules::holdsNone(word, std::string_view("\r\n\0\x1a", 4));
              }),
              "a marker holds CR, LF, NUL or 0x1A");
// The classifier keeps one register per byte value below 0x80: a code page
// 437 byte would be taken for another.
static_assert(markerRules::everyWord(markerRules::isAscii), "a marker holds a byte above 0x7F");
static_assert(
    [] {
      for (const Marker& marker : markerTable) {
        if (marker.text.empty()) return false;
      }
      return true;
    }(),
    "an empty marker");

}  // namespace tallyboard
