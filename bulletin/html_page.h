#pragma once

#include <string>

#include "bulletin/counted_periods.h"
#include "platform/date_text.h"

namespace tallyboard {

// What the page says beside the counts.
struct PageDetails {
  std::string boardName;  // empty: the page is titled as the bulletin is
  ClockReading made;      // when the counts were taken
  std::string generator;  // the program's name and version
};

// One standalone HTML5 page of the counts: for the day, a bar chart of the
// kinds and a table of them; for a table of periods, a chart of the
// callers per period and the bulletin's table with its marks and notes.
// It loads nothing (one inline style element, inline SVG, no script) and
// every text from outside is escaped, whatever its bytes.
std::string countsHtml(const CountedPeriods& counted, const PageDetails& details);

}  // namespace tallyboard
