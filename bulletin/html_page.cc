/*
 * Turns counted periods into one complete HTML page, returned as a string with its style sheet
 * inside it. The entry function at the end escapes the title and generator, then lets the body be
 * one of three: a ranking of busiest days, a table of several periods, or a single day. Each body
 * draws a bar chart when it has counts to chart, then a table, then notes for the marks it used.
 * Text travels as ready markup between the helpers, so each piece is escaped exactly once, by
 * whoever first puts it into markup. A period's tallies may be absent, and the mark that stands in
 * for them is what decides whether they may be read.
 */
#include "bulletin/html_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

// Light and dark both keep text at 7:1 or better and bars at 3:1; the
// narrow layout stacks each row of the table so that a phone never
// scrolls sideways.
constexpr std::string_view styleSheet = R"(
:root { color-scheme: light dark; --text: #1b1b1b; --muted: #4a4a4a; --page: #ffffff;
  --rule: #8a8a8a; --bar: #1f5f9f; --stripe: #f2f2f2; }
@media (prefers-color-scheme: dark) {
  :root { --text: #ececec; --muted: #c4c4c4; --page: #141414; --rule: #6e6e6e;
    --bar: #6aa9f0; --stripe: #222222; }
}
* { box-sizing: border-box; }
body { margin: 0 auto; padding: 1rem; max-width: 60rem; color: var(--text);
  background: var(--page); font: 1rem/1.5 system-ui, sans-serif; }
h1, caption, p { overflow-wrap: anywhere; }
h1 { font-size: 1.5rem; line-height: 1.25; margin: 0 0 1rem; }
h2 { font-size: 1.2rem; margin: 1.5rem 0 .5rem; }
p, footer { color: var(--muted); }
svg.chart { display: block; width: 100%; }
svg.chart text { fill: var(--text); font: .875rem system-ui, sans-serif; }
svg.chart .bar { fill: var(--bar); }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
caption { text-align: left; font-weight: bold; padding: .25rem 0; }
th, td { padding: .25rem .5rem; border-bottom: 1px solid var(--rule); }
td { text-align: right; }
th { text-align: left; }
thead th { text-align: right; }
thead th:first-child { text-align: left; }
tbody tr:nth-child(even) { background: var(--stripe); }
tfoot th, tfoot td { font-weight: bold; }
footer { margin-top: 2rem; font-size: .875rem; border-top: 1px solid var(--rule); }
@media (max-width: 52rem) {
  table.periods thead { position: absolute; width: 1px; height: 1px; overflow: hidden;
    clip-path: inset(50%); white-space: nowrap; }
  table.periods, table.periods caption, table.periods tbody, table.periods tfoot,
  table.periods tr, table.periods th, table.periods td { display: block; }
  table.periods tr { border-bottom: 1px solid var(--rule); padding: .25rem 0; }
  table.periods th, table.periods td { border: 0; padding: 0 .25rem; }
  table.periods td { display: flex; justify-content: space-between; }
  table.periods td::before { content: attr(data-label); text-align: left; font-weight: normal; }
  table.periods td:empty { display: none; }
}
@media print {
  :root { --text: #000000; --muted: #000000; --page: #ffffff; --bar: #000000; --stripe: #ffffff; }
  body { max-width: none; }
  tr, svg.chart { break-inside: avoid; }
}
)";

// Text from outside (the board's name, log names) may hold any bytes: what
// is not UTF-8, and control characters, show as U+FFFD.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8Length(std::string_view text) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests below. The text must not be empty, as the first byte is read at once.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
  // 0xF5 and up lie past U+10FFFF, so all of these give 0.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // A sequence cut off by the end of the text counts as malformed; this test also keeps the reads
  // below within the text.
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points above U+10FFFF.
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  // ED 9F BF is U+D7FF, the last code point before the surrogates, while ED A0 80 would be U+D800.
  if (lead == 0xED && byte(1) > 0x9F) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  if (lead == 0xF4 && byte(1) > 0x8F) return 0;
  return length;
}

// C0, DEL and C1, the last encoded as U+0080 to U+009F.
bool isControl(std::string_view character) {
  // Expects one whole, well-formed sequence, so a lead byte of 0xC2 has a second byte to read: C2
  // 85 is the control U+0085, C2 A0 the no-break space, which passes.
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
  return lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

// Makes text fit for both element content and quoted attribute values, since both kinds of quote
// are escaped. Apply it once only: a second pass would turn "&amp;" into "&amp;amp;".
std::string htmlText(std::string_view text) {
  std::string escaped;
  while (!text.empty()) {
    const std::size_t length = utf8Length(text);
    const char c = text.front();
    // The length is tested first, so the control test sees well-formed sequences only. Tabs and
    // line ends are C0 controls and are replaced too.
    if (length == 0 || isControl(text.substr(0, length))) {
      escaped += replacement;
      // A malformed sequence has length 0, yet one byte must go or the loop would not end. The
      // next byte is then judged afresh: E2 82 41 gives two replacement characters and then "A".
      text.remove_prefix(std::max<std::size_t>(length, 1));
      continue;
    }
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      // Looking at the first byte is enough to choose a case, because the five escaped characters
      // are ASCII and no longer sequence starts with such a byte. Here the whole sequence is
      // copied, not just that byte.
      default:
        escaped += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return escaped;
}

// Pads to at least two digits, so 5 gives "05"; a longer number keeps its digits as far as the
// buffer holds them.
std::string twoDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

// A global date and time as HTML's datetime attribute takes it.
std::string isoMoment(const ClockReading& reading) {
  // The sign is taken off before dividing, so that hours and minutes both come out non-negative:
  // -12600 seconds is 210 minutes and prints as "-03:30". An offset of zero prints as "+00:00",
  // and odd seconds of an offset are dropped.
  const int east = reading.secondsEastOfUtc;
  const int minutes = (east < 0 ? -east : east) / 60;
  return isoDateText(reading.date) + "T" + twoDigits(reading.hour) + ":" +
         twoDigits(reading.minute) + ":" + twoDigits(reading.second) + (east < 0 ? "-" : "+") +
         twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60);
}

// Gives the date twice: in ISO order for programs, in the bulletin's form for readers.
std::string dateElement(const CalendarDate& date) {
  return "<time datetime=\"" + isoDateText(date) + "\">" + formatDateText(date) + "</time>";
}

// As the bulletin's title says it: "for" the day, or "by Week" or "by
// Month" and the days the table spans.
std::string periodPhrase(const CountedPeriods& counted) {
  // There must be at least one period, and they must be in date order, since only the first and
  // the last are looked at.
  const CalendarDate& first = counted.periods.front().dates.first;
  const CalendarDate& last = counted.periods.back().dates.last;
  const std::string lead(counted.kind->titleLead);
  if (first == last) return lead + formatDateText(first);
  return lead + formatDateText(first) + " to " + formatDateText(last);
}

// Unlike the phrase above, this names both ends even when they are the same day.
std::string rangeText(const CountedPeriods& counted) {
  return formatDateText(counted.periods.front().dates.first) + " to " +
         formatDateText(counted.periods.back().dates.last);
}

// As the bulletin's table is titled with --top: the range the days were
// ranked from, not the periods it was given in.
std::string busiestTitle(const CountedPeriods& counted) {
  return "Busiest days, " + rangeText(counted);
}

// The result is still plain text, board name included, and the caller has to escape it.
std::string titleOf(const CountedPeriods& counted, const PageDetails& details) {
  const std::string board = details.boardName.empty() ? "BBS" : details.boardName;
  if (counted.busiest) return board + " Usage Statistics, " + busiestTitle(counted);
  return board + " Usage Statistics " + periodPhrase(counted);
}

std::string periodLabel(const PeriodKind& kind, const CalendarPeriod& dates) {
  return kind.label(dates.first, formatDateText);
}

// A bar with text in place of its count keeps a count of 0, so it draws no width and does not
// affect the scale.
struct Bar {
  std::string label;  // escaped
  Count count = 0;
  std::string shown;  // in place of the count: why there is none
};

// Each bar under its label and exact count; the largest count spans the
// chart's whole width, whatever the page's width, and the others are in
// proportion to it.
std::string barChart(const std::string& title, const std::vector<Bar>& bars) {
  // Within each row the text's baseline is at 16 and the bar runs from 22 to 36, which leaves 4
  // before the next row. Change those offsets together with this height.
  constexpr int rowHeight = 40;
  Count largest = 0;
  for (const Bar& bar : bars) largest = std::max(largest, bar.count);
  // The title goes in twice as it stands, once as the visible heading and once as the drawing's
  // own name, so it must arrive escaped.
  std::string svg = "<h2>" + title + "</h2>\n<svg class=\"chart\" role=\"img\" height=\"" +
                    std::to_string(rowHeight * static_cast<int>(bars.size())) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title>" + title + "</title>\n";
  int top = 0;
  for (const Bar& bar : bars) {
    // With all counts zero there is nothing to divide by, and every bar gets no width. The casts
    // come before the division because whole numbers would give 0 for all but the largest; a count
    // of 1 beside a largest of 3 gives 33.3333%.
    const double share =
        largest == 0 ? 0.0 : static_cast<double>(bar.count) / static_cast<double>(largest) * 100.0;
    char width[32];
    std::snprintf(width, sizeof width, "%.4f%%", share);
    svg += "<text x=\"0\" y=\"" + std::to_string(top + 16) + "\">" + bar.label + " " +
           (bar.shown.empty() ? std::to_string(bar.count) : bar.shown) +
           "</text>\n<rect class=\"bar\" x=\"0\" y=\"" + std::to_string(top + 22) +
           "\" height=\"14\" width=\"" + width + "\"/>\n";
    top += rowHeight;
  }
  return svg + "</svg>\n";
}

// In place of the counts, as the bulletin's table has them: "?" for a
// period whose only logs cannot be read, "-" for one without a log; empty
// when it was counted.
std::string unknownMark(const CountedPeriod& period) {
  // Callers take an empty result as leave to read the tallies, so it must be empty exactly when
  // they are present. A period counted despite an unreadable log is empty here too; its "?" goes
  // after the label instead.
  if (period.tallies) return "";
  return period.unreadable.empty() ? "-" : "?";
}

// After the label: "*" for a period not over, "?" for one counted without
// a log that could not be read.
std::string labelMarks(const CountedPeriod& period) {
  // Both marks can apply at once, giving " * ?" after the label.
  return std::string(period.soFar ? " *" : "") + (period.isPartial() ? " ?" : "");
}

// Escapes the column name but not the text, which must be ready for markup. The narrow layout
// hides the headings and shows the data-label before each value instead, so it should match the
// heading of its column.
std::string cell(std::string_view column, const std::string& text) {
  return "<td data-label=\"" + htmlText(column) + "\">" + text + "</td>";
}

// Lists names in the order of the periods and leaves out the whole paragraph when there are none.
std::string logNamesNote(const CountedPeriods& counted) {
  std::string names;
  for (const CountedPeriod& period : counted.periods) {
    for (const std::string& name : period.logNames)
      names += (names.empty() ? "" : ", ") + htmlText(name);
  }
  if (names.empty()) return "";
  return "<p>Logs read: " + names + ".</p>\n";
}

// Reads the first period alone, which suits a count of one day.
std::string dayBody(const CountedPeriods& counted) {
  const CountedPeriod& day = counted.periods.front();
  const std::string date = formatDateText(day.dates.first);
  std::string body;
  // The chart needs counts, so it is drawn only when there are tallies; the table after it appears
  // either way, with a mark in each row if there are none.
  if (day.tallies) {
    std::vector<Bar> bars;
    bars.reserve(eventKinds.size());
    for (const EventKind& kind : eventKinds)
      bars.push_back({htmlText(kind.label), (*day.tallies).*kind.field, ""});
    body += barChart("Events of each kind on " + date, bars);
  } else {
    body += "<p>No log was found for this day.</p>\n";
  }
  body += "<table class=\"day\">\n<caption>Events on " + dateElement(day.dates.first) +
          (day.soFar ? " *" : "") +
          "</caption>\n<thead><tr><th scope=\"col\">Kind</th><th scope=\"col\">Count</th></tr>"
          "</thead>\n<tbody>\n";
  // The tallies are dereferenced only in the branch taken for an empty mark, so a day without them
  // is not read.
  const std::string mark = unknownMark(day);
  for (const EventKind& kind : eventKinds) {
    body += "<tr><th scope=\"row\">" + htmlText(kind.label) + "</th>" +
            cell("Count", mark.empty() ? std::to_string((*day.tallies).*kind.field) : mark) +
            "</tr>\n";
  }
  body += "</tbody>\n</table>\n";
  if (day.soFar) body += "<p>* so far: to " + date + "; the board is still writing its log.</p>\n";
  return body;
}

// The flag for the Logs column must be the same here, in the headings and in the summary rows, or
// the cells would slip under the wrong headings.
std::string periodRow(const PeriodKind& kind, const CountedPeriod& period, bool withLogs) {
  const std::string mark = unknownMark(period);
  std::string row = "<tr><th scope=\"row\"><time datetime=\"" + isoDateText(period.dates.first) +
                    "\">" + periodLabel(kind, period.dates) + "</time>" + labelMarks(period) +
                    "</th>";
  if (withLogs) row += cell("Logs", mark.empty() ? std::to_string(period.daysWithLog()) : mark);
  for (const EventKind& kind : eventKinds)
    row += cell(kind.label, mark.empty() ? std::to_string((*period.tallies).*kind.field) : mark);
  return row + "</tr>\n";
}

// Takes a non-negative count of tenths and works in whole numbers: 43 gives "4.3" and 5 gives
// "0.5".
std::string tenthsText(Count tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The Total and the mean per day with a log, of the periods counted.
std::string summaryRows(const CountedPeriods& counted, bool withLogs) {
  // The flags gathered next tell a Total of zero, which prints as "0", from one with no period
  // counted, which prints as "-".
  const CountedTotal total = totalOf(counted);
  bool anyCounted = false, anyUnreadable = false;
  for (const CountedPeriod& period : counted.periods) {
    anyCounted = anyCounted || period.tallies;
    anyUnreadable = anyUnreadable || !period.unreadable.empty();
  }
  std::string sum =
      std::string("<tr><th scope=\"row\">Total") + (anyUnreadable ? " ?" : "") + "</th>";
  std::string average = "<tr><th scope=\"row\">Average per day with a log</th>";
  if (withLogs) {
    sum += cell("Logs", std::to_string(total.daysWithLog));
    // An average of logs has no meaning here, but the empty cell keeps the later columns in line.
    // The narrow layout hides empty cells.
    average += "<td></td>";
  }
  for (const EventKind& kind : eventKinds) {
    const Count count = total.tallies.*kind.field;
    sum += cell(kind.label, anyCounted ? std::to_string(count) : "-");
    // The number of days is tested before the average is worked out, so a range without a counted
    // log shows "-" and is not divided by zero. For example, 13 callers over 3 days with a log
    // show as 4.3.
    average +=
        cell(kind.label,
             total.daysWithLog == 0 ? "-" : tenthsText(tenthsPerDay(count, total.daysWithLog)));
  }
  return sum + "</tr>\n" + average + "</tr>\n";
}

std::string periodName(const PeriodKind& kind) { return std::string(kind.name); }

// Explains only the marks the table shows. The "-" and "?" notes appear once however many rows
// need them, while each period not over adds a note with its own last day.
std::string tableNotes(const CountedPeriods& counted) {
  std::string notes;
  bool noLog = false, unreadable = false;
  for (const CountedPeriod& period : counted.periods) {
    if (period.soFar) notes += "<p>* so far: to " + formatDateText(period.dates.last) + "</p>\n";
    unreadable = unreadable || !period.unreadable.empty();
    // The same condition under which the row's cells show "-".
    noLog = noLog || (period.unreadable.empty() && !period.tallies);
  }
  if (noLog) notes += "<p>- no log for that " + periodName(*counted.kind) + "</p>\n";
  if (unreadable) notes += "<p>? a log that could not be read: the row leaves it out</p>\n";
  return notes;
}

// The table has a column for each kind of event, but the chart follows only the first kind.
std::string tableBody(const CountedPeriods& counted) {
  const bool withLogs = counted.kind->countsLogs;
  const std::string span = rangeText(counted);
  const EventKind& charted = eventKinds.front();
  std::vector<Bar> bars;
  for (const CountedPeriod& period : counted.periods) {
    const std::string mark = unknownMark(period);
    const bool wasCounted = mark.empty();
    // A period without counts still gets a bar, so the chart keeps one row per period; its count
    // is 0 and its text gives the reason.
    bars.push_back({periodLabel(*counted.kind, period.dates) + labelMarks(period),
                    wasCounted ? (*period.tallies).*charted.field : 0,
                    wasCounted    ? ""
                    : mark == "?" ? "? a log that could not be read"
                                  : "- no log"});
  }
  std::string body =
      barChart(htmlText(charted.label) + " per " + periodName(*counted.kind) + ", " + span, bars);
  // The kind is recognised by its address, not its content: a copy of the day kind would be headed
  // "Starting" like the longer periods.
  body += "<table class=\"periods\">\n<caption>Events per " + periodName(*counted.kind) + ", " +
          span + "</caption>\n<thead><tr><th scope=\"col\">" +
          (counted.kind == &dayKind ? "Day" : "Starting") + "</th>";
  if (withLogs) body += "<th scope=\"col\">Logs</th>";
  for (const EventKind& kind : eventKinds)
    body += "<th scope=\"col\">" + htmlText(kind.label) + "</th>";
  body += "</tr></thead>\n<tbody>\n";
  for (const CountedPeriod& period : counted.periods)
    body += periodRow(*counted.kind, period, withLogs);
  body += "</tbody>\n<tfoot>\n" + summaryRows(counted, withLogs) + "</tfoot>\n</table>\n";
  return body + tableNotes(counted);
}

// The ranked days, busiest first, each with its rank: no Total or Average,
// as the days are the range's best and not all of it.
std::string busiestBody(const CountedPeriods& counted) {
  // Requires the ranking to be present, as it is dereferenced without a test; the caller below
  // chooses this body only then.
  const EventKind& charted = eventKinds.front();
  std::vector<Bar> bars;
  bool anySoFar = false;
  for (const RankedDay& day : *counted.busiest) {
    bars.push_back({dayKind.label(day.date, formatDateText) + (day.soFar ? " *" : ""),
                    day.tallies.*charted.field, ""});
    anySoFar = anySoFar || day.soFar;
  }
  // Escaped here once, then used as it is in both the chart's title and the caption.
  const std::string title = htmlText(busiestTitle(counted));
  std::string body;
  // An empty ranking gets a sentence in place of a chart without bars. The table still follows,
  // with headings and no rows.
  if (bars.empty())
    body += "<p>No day of the range had a log read.</p>\n";
  else
    body += barChart(htmlText(charted.label) + " per day, " + title, bars);
  body += "<table class=\"periods\">\n<caption>" + title +
          "</caption>\n<thead><tr><th scope=\"col\">Rank</th><th scope=\"col\">Day</th>";
  for (const EventKind& kind : eventKinds)
    body += "<th scope=\"col\">" + htmlText(kind.label) + "</th>";
  body += "</tr></thead>\n<tbody>\n";
  int rank = 0;
  // Ranks are simply positions in the list, so days with equal counts get different ranks, and the
  // list's order decides which comes first.
  for (const RankedDay& day : *counted.busiest) {
    body += "<tr>" + cell("Rank", std::to_string(++rank)) + "<th scope=\"row\"><time datetime=\"" +
            isoDateText(day.date) + "\">" + dayKind.label(day.date, formatDateText) + "</time>" +
            (day.soFar ? " *" : "") + "</th>";
    for (const EventKind& kind : eventKinds)
      body += cell(kind.label, std::to_string(day.tallies.*kind.field));
    body += "</tr>\n";
  }
  body += "</tbody>\n</table>\n";
  if (anySoFar) body += "<p>* so far: its log is not whole yet</p>\n";
  // The ranked days carry tallies and no word of unreadable logs, so those have to be looked for
  // in the periods of the range.
  bool anyUnreadable = false;
  for (const CountedPeriod& period : counted.periods)
    anyUnreadable = anyUnreadable || !period.unreadable.empty();
  if (anyUnreadable) body += "<p>? a log of the range could not be read: not ranked</p>\n";
  return body;
}

// The ranking is tested first because a count that holds one has its periods as well, and would
// otherwise be shown as a table or a day.
std::string pageBody(const CountedPeriods& counted) {
  if (counted.busiest) return busiestBody(counted);
  return counted.isTable ? tableBody(counted) : dayBody(counted);
}

}  // namespace

// The title and the generator are each escaped once here and then placed twice: the title in the
// head and the heading, the generator in the head and the footer.
std::string countsHtml(const CountedPeriods& counted, const PageDetails& details) {
  const std::string title = htmlText(titleOf(counted, details));
  const std::string generator = htmlText(details.generator);
  // Readers see the time to the minute; the attribute also carries the seconds and the offset from
  // UTC.
  const std::string made = "<time datetime=\"" + isoMoment(details.made) + "\">" +
                           formatDateText(details.made.date) + " " + twoDigits(details.made.hour) +
                           ":" + twoDigits(details.made.minute) + "</time>";
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n"
      "<meta name=\"generator\" content=\"" +
      generator + "\">\n<title>" + title + "</title>\n<style>" + std::string(styleSheet) +
      "</style>\n</head>\n<body>\n<main>\n<h1>" + title + "</h1>\n";
  page += pageBody(counted);
  // The names of the logs were escaped when the note was built, so the note is added as it is; it
  // is empty when no period names a log.
  page += "</main>\n<footer>\n<p>Made by " + generator + " on " + made + ".</p>\n" +
          logNamesNote(counted) + "</footer>\n</body>\n</html>\n";
  return page;
}

}  // namespace tallyboard
