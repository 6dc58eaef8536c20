#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "tally/usage_tallies.h"

namespace tallyboard {

// One row per kind of event, in the order the chart and the tables show
// them. Adding a kind is a field of UsageTallies, a row here and a row of
// the marker table that feeds it.
struct EventKind {
  Count UsageTallies::*field;
  std::string_view label;  // as callers read it
  std::string_view key;    // for machine-readable output: never renamed
};

inline constexpr auto eventKinds = std::to_array<EventKind>({
    {&UsageTallies::callers, "Callers", "callers"},
    {&UsageTallies::carrierDrops, "C-Drops", "carrier_drops"},
    {&UsageTallies::doors, "Doors", "doors"},
    {&UsageTallies::messages, "Messages", "messages"},
    {&UsageTallies::downloads, "DNLoads", "downloads"},
    {&UsageTallies::uploads, "UPLoads", "uploads"},
    {&UsageTallies::newUsers, "New User", "new_users"},
});

inline constexpr std::size_t widestKindLabel = [] {
  std::size_t widest = 0;
  for (const EventKind& kind : eventKinds) widest = std::max(widest, kind.label.size());
  return widest;
}();

// The kind of that key; a key no row has stops the build where it is named.
consteval const EventKind& eventKindKeyed(std::string_view key) {
  for (const EventKind& kind : eventKinds) {
    if (kind.key == key) return kind;
  }
  throw "no event kind has this key";
}

static_assert(
    [] {
      for (std::size_t i = 0; i < eventKinds.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (eventKinds[i].field == eventKinds[j].field || eventKinds[i].key == eventKinds[j].key)
            return false;
        }
        if (eventKinds[i].label.empty() || eventKinds[i].key.empty()) return false;
      }
      return true;
    }(),
    "two kinds share a field or a key, or a kind has no label or key");
static_assert(sizeof(UsageTallies) == eventKinds.size() * sizeof(Count),
              "a field of UsageTallies has no row in eventKinds");

}  // namespace tallyboard
