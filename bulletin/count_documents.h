#pragma once

#include <string>
#include <string_view>

#include "bulletin/counted_periods.h"
#include "bulletin/html_page.h"

namespace tallyboard {

// The counts for other programs, each a whole document built before any of
// it is written. A field is never renamed or removed without a new
// version number; the keys of the counts are those of eventKinds.
inline constexpr const char* countsFormatName = "tallyboard-counts";
inline constexpr int countsFormatVersion = 1;

// One JSON object: the format's name and version, the period length, an
// entry per period in order (its first and last ISO date, whether it is
// whole, the logs read and the counts by key, null without a log) and, for
// a table, the total.
std::string countsJson(const CountedPeriods& counted);

// RFC 4180 with CR LF line ends: a header row, then a row per period in
// order, the counts empty for a period without a log. No total row.
std::string countsCsv(const CountedPeriods& counted);

// OpenMetrics 1.0 text for a collector such as node_exporter's textfile
// one: the counts of the last period by kind, labelled with the period and
// whether it is over, the days of it with a log, and whether the run's day
// had its log read; gauges all, without timestamps, ending in "# EOF". A
// period without a log read has no count samples at all. A metric or label
// is never renamed or removed without a new version number.
inline constexpr const char* metricPrefix = "tallyboard_";
std::string countsOpenMetrics(const CountedPeriods& counted, bool runDayLogRead);

// What a data form is written from.
struct CountsToWrite {
  const CountedPeriods& counted;
  PageDetails page{};          // what a page for people says beside the counts
  bool runDayLogRead = false;  // the run's day had a log, and it was read
};

// The forms the counts can be had in, one row each: --format takes the
// name, --help shows the line, and a run writes the whole document its
// writer makes. Adding a form is a row here and its writer.
struct DataForm {
  std::string_view name;
  std::string (*write)(const CountsToWrite& counts);
  std::string_view usageLine;  // what the form is, as --help says it
  // A page for people: --title names the board on it, and a table marks a
  // log that cannot be read with "?" as the bulletin's does, where a form
  // for programs, which would take a gap for a quiet day, fails instead.
  bool isPage = false;
  // The document itself says which logs are missing or cannot be read, so
  // a run goes on without them.
  bool tellsOfMissingLogs = false;
  // An entry counts the logs of its period that were read and names those
  // that cannot be, so a run goes on without them.
  bool namesUnreadableLogs = false;
  // With --top, the busiest days of the range in place of its periods.
  bool ranksDays = false;
};

inline const DataForm dataForms[] = {
    {"json", [](const CountsToWrite& counts) { return countsJson(counts.counted); },
     "one JSON object", false, false, true, true},
    {"csv", [](const CountsToWrite& counts) { return countsCsv(counts.counted); },
     "a header row and a row per period", false, false, true, true},
    {"html", [](const CountsToWrite& counts) { return countsHtml(counts.counted, counts.page); },
     "a standalone web page with charts", true, false, false, true},
    {"openmetrics",
     [](const CountsToWrite& counts) {
       return countsOpenMetrics(counts.counted, counts.runDayLogRead);
     },
     "Prometheus gauges of the last period", false, true},
};

// The row named so, exactly; none for a name no row has.
const DataForm* dataFormNamed(std::string_view name);

}  // namespace tallyboard
