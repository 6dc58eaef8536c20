/*
 * Counts a line's events by plain substring search, going through the marker table once and adding
 * to the tally that each entry points to.
 */
#include "logscan/classify_line.h"

#include "logscan/marker_table.h"

namespace tallyboard {
namespace {

bool holds(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

}  // namespace

void classifyLine(std::string_view line, UsageTallies& tallies) {
  for (const Marker& marker : markerTable) {
    // An empty word is found in every line, so without the empty() test a marker with no shut-out
    // word would never count.
    bool shutOut = !marker.unlessLineHolds.empty() && holds(line, marker.unlessLineHolds);
    if (holds(line, marker.text) && !shutOut) ++(tallies.*marker.tally);
  }
}

}  // namespace tallyboard
