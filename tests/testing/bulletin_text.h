#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tallyboard::testing {

// A bulletin's lines without their CR LF ends; a line without one is a
// test failure.
std::vector<std::string> bulletinLines(const std::string& bulletin);

// The colour bulletin, or one of its lines, without its colour prefixes:
// what the plain one must be.
std::string withoutColourPrefixes(std::string text);

// The day chart's bars, by label, as a caller reads them in either variant.
using ChartBars = std::map<std::string, int>;
ChartBars chartBars(const std::string& bulletin);

// The bars of a chart whose kinds all show an empty bar but those named:
// the tests name only what they count.
ChartBars barsOf(const ChartBars& named = {});

}  // namespace tallyboard::testing
