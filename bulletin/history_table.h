#pragma once

#include <string>
#include <vector>

#include "bulletin/counted_periods.h"
#include "bulletin/line_maker.h"

namespace tallyboard {

// The table of days, weeks or months, oldest first, in code page 437
// without line ends: a title with the first and the last day, a column per
// kind of event (after a column of the days with a log, for weeks and
// months), a row of exact counts per period ("-" for one without a log,
// "?" for one with a log that cannot be read, a "*" after the label of one
// not over yet), the Total and the Average per day with a log of the
// periods counted, and the lines that explain the marks. No line is wider
// than 79 columns: a column grows to the widest text in it, the headings
// take two lines when one is too narrow for them, and counts too wide for
// that are a Failure.
std::vector<std::string> historyLines(const CountedPeriods& counted, ChartVariant variant);

}  // namespace tallyboard
