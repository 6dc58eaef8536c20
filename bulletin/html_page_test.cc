/*
 * Builds counted periods by hand, has countsHtml turn them into a page and compares pieces of that
 * page with text worked out in the test. The small builders at the top make periods, tallies and
 * page details; between and rowCells then cut a title, a note or a row's cells out of the returned
 * string. Matching is on exact text, spaces and line breaks included, so a change to the page's
 * markup shows up here even where a browser would draw the same thing. The tests share no state
 * and can run in any order.
 */
#include "bulletin/html_page.h"

#include <gtest/gtest.h>

#include <regex>

#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

// The log names are kept only when there are tallies, so a day built with std::nullopt has no log
// read and no name to list, even though the parameter has a default.
CountedPeriod dayWith(CalendarDate date, std::optional<UsageTallies> tallies,
                      std::vector<std::string> logNames = {"log"}) {
  CountedPeriod day;
  day.dates = {date, date};
  day.tallies = tallies;
  if (tallies) day.logNames = std::move(logNames);
  return day;
}

// Gives the kinds, in the order of eventKinds, evenly spaced counts: talliesOf(3, 1) is 3, 4, 5
// and so on. With a step other than 0 each column has its own number, so swapped columns make a
// test fail.
UsageTallies talliesOf(Count first, Count step) {
  UsageTallies tallies;
  Count value = first;
  for (const EventKind& kind : eventKinds) {
    tallies.*kind.field = value;
    value += step;
  }
  return tallies;
}

// The clock reading is fixed at 01-06-2027 07:05:09 with offset 0, so the pages do not depend on
// when the tests run.
PageDetails detailsNamed(std::string boardName) {
  return {std::move(boardName), {{2027, 1, 6}, 7, 5, 9, 0}, "tallyboard 9.9.9"};
}

// Takes the first match only. A missing opening text comes back as a readable "(no ...)" that the
// failed comparison prints; a missing closing text gives the rest of the page, since substr cuts
// an overlong count to what is there.
std::string between(const std::string& page, const std::string& open, const std::string& close) {
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return "(no " + open + ")";
  const std::size_t end = page.find(close, start + open.size());
  return page.substr(start + open.size(), end - start - open.size());
}

// The cells of the table row whose heading starts with `heading`.
std::vector<std::string> rowCells(const std::string& page, const std::string& heading) {
  // The heading is matched as raw HTML right after the th tag, so a caller can pass a whole time
  // element with its mark and the closing tag. A heading that ends in </th> thereby also proves
  // that no further mark follows.
  const std::size_t row = page.find("<tr><th scope=\"row\">" + heading);
  if (row == std::string::npos) return {"(no row " + heading + ")"};
  const std::string line = page.substr(row, page.find("</tr>", row) - row);
  std::vector<std::string> cells;
  // Only td cells with plain text match. The row's own heading is a th and so is not among the
  // cells returned.
  const std::regex cell("<td[^>]*>([^<]*)</td>");
  for (std::sregex_iterator it(line.begin(), line.end(), cell), end; it != end; ++it)
    cells.push_back((*it)[1]);
  return cells;
}

// Whatever the bytes of a board's or a log's name, the page shows them as
// text: the five characters of markup as entities, what is not UTF-8 and
// control characters as U+FFFD, other UTF-8 as it is.
TEST(HtmlPage, TextFromOutsideIsEscapedWhateverItsBytes) {
  // Some literals are broken into pieces because a hex escape takes every hex digit that follows:
  // "\x01b" in one piece would be the single character 0x1B, not 0x01 and then b. In the expected
  // text a two-byte control character such as C2 85 becomes one U+FFFD, while malformed bytes get
  // one each: ED A0 80 gives three.
  const struct {
    std::string typed;
    std::string shown;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Tom & Jerry's \"BBS\"", "Tom &amp; Jerry&#39;s &quot;BBS&quot;"},
      {"&amp;", "&amp;amp;"},
      {"D\xC3\xA5rk \xE2\x98\x83 \xF0\x9F\x8E\xB2", "D\xC3\xA5rk \xE2\x98\x83 \xF0\x9F\x8E\xB2"},
      {"a\x01"
       "b\x7F"
       "c\td\ne\xC2\x85"
       "f\x01<\x1F\xC2\x9F",
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFD&lt;\uFFFD\uFFFD"},
      // The edges of each length: U+00A0, U+0800, U+D7FF, U+10000, U+10FFFF.
      {"\xC2\xA0|\xE0\xA0\x80|\xED\x9F\xBF|\xF0\x90\x80\x80|\xF4\x8F\xBF\xBF",
       "\xC2\xA0|\xE0\xA0\x80|\xED\x9F\xBF|\xF0\x90\x80\x80|\xF4\x8F\xBF\xBF"},
      // Cut short, overlong, a surrogate, past U+10FFFF, a lone continuation.
      {"\xE0\x80\xAF|\xC3|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\x80",
       "\uFFFD\uFFFD\uFFFD|\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|"
       "\uFFFD\uFFFD\uFFFD\uFFFD|\uFFFD"},
  };
  for (const auto& c : cases) {
    // The same text serves as the board's name and as the log's name, so one page covers the
    // title, the heading and the list of logs.
    CountedPeriods counted{
        &dayKind, false, {dayWith({2027, 1, 5}, talliesOf(1, 1), {c.typed})}, {}};
    const std::string page = countsHtml(counted, detailsNamed(c.typed));
    const std::string title = c.shown + " Usage Statistics for 01-05-2027";
    EXPECT_EQ(between(page, "<title>", "</title>"), title) << c.typed;
    EXPECT_EQ(between(page, "<h1>", "</h1>"), title) << c.typed;
    EXPECT_EQ(between(page, "<p>Logs read: ", ".</p>"), c.shown) << c.typed;
    // The page has no script of its own, so an opening script tag could only have come from the
    // name.
    EXPECT_EQ(page.find("<script"), std::string::npos) << c.typed;
  }
}

TEST(HtmlPage, TheTitleNamesTheBoardOrSaysWhatTheBulletinSays) {
  const CountedPeriod day = dayWith({2027, 1, 5}, talliesOf(1, 1));
  EXPECT_EQ(
      between(countsHtml({&dayKind, false, {day}, {}}, detailsNamed("")), "<title>", "</title>"),
      "BBS Usage Statistics for 01-05-2027");
  EXPECT_EQ(between(countsHtml({&dayKind, true, {day}, {}}, detailsNamed("Dark Realm BBS")), "<h1>",
                    "</h1>"),
            "Dark Realm BBS Usage Statistics for 01-05-2027");
}

// A global date and time, as the datetime attribute reads it.
TEST(HtmlPage, WhenThePageWasMadeIsInItsFooterWithTheOffsetFromUtc) {
  // The offset is in seconds: 19800 is 5 h 30 min and gives +05:30. The negative ones check that
  // the sign is written once, before the hours: -9000 is -2 h 30 min and gives -02:30. The clock
  // time is printed as read, not moved to UTC, and the visible text leaves out the seconds.
  const struct {
    ClockReading made;
    std::string datetime;
    std::string shown;
  } cases[] = {
      {{{2027, 1, 6}, 7, 5, 9, 0}, "2027-01-06T07:05:09+00:00", "01-06-2027 07:05"},
      {{{2026, 12, 31}, 23, 59, 59, 19800}, "2026-12-31T23:59:59+05:30", "12-31-2026 23:59"},
      {{{2027, 7, 1}, 0, 0, 0, -25200}, "2027-07-01T00:00:00-07:00", "07-01-2027 00:00"},
      {{{2027, 7, 1}, 12, 30, 0, -9000}, "2027-07-01T12:30:00-02:30", "07-01-2027 12:30"},
  };
  const CountedPeriod day = dayWith({2026, 12, 31}, talliesOf(1, 1));
  for (const auto& c : cases) {
    const std::string page = countsHtml({&dayKind, false, {day}, {}}, {"", c.made, "tb 1"});
    EXPECT_EQ(between(page, "<footer>\n<p>", "</p>"),
              "Made by tb 1 on <time datetime=\"" + c.datetime + "\">" + c.shown + "</time>.");
  }
}

// The largest count spans the chart and the others are in proportion to
// it, however large: the bulletin's cap of its bars is not the page's.
TEST(HtmlPage, BarsAreInProportionToTheLargestCountAndNotCapped) {
  // Against the largest count of 4,000,000,000,000 the second is exactly a quarter, 25.0000%, and
  // the single event of the third is so small a share that four decimals round it to 0.0000%.
  UsageTallies tallies;
  tallies.*eventKinds[0].field = 4'000'000'000'000;
  tallies.*eventKinds[1].field = 1'000'000'000'000;
  tallies.*eventKinds[2].field = 1;
  const std::string page =
      countsHtml({&dayKind, false, {dayWith({2027, 1, 5}, tallies)}, {}}, detailsNamed(""));
  // A page whose largest count is 1, and not of the first kind, still has a full bar: the scale
  // comes from the counts on the page.
  UsageTallies one;
  one.*eventKinds[1].field = 1;
  const std::string ofOne =
      countsHtml({&dayKind, false, {dayWith({2027, 1, 5}, one)}, {}}, detailsNamed(""));
  EXPECT_NE(ofOne.find("width=\"100.0000%\""), std::string::npos);
  std::vector<std::string> widths;
  const std::regex bar("<rect class=\"bar\"[^>]* width=\"([^\"]*)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), bar), end; it != end; ++it)
    widths.push_back((*it)[1]);
  std::vector<std::string> expected{"100.0000%", "25.0000%", "0.0000%"};
  // The kinds left at zero keep a bar element of zero width, so there are as many widths as kinds,
  // in their order.
  expected.resize(eventKinds.size(), "0.0000%");
  EXPECT_EQ(widths, expected);
  EXPECT_NE(page.find(">" + std::string(eventKinds[0].label) + " 4000000000000</text>"),
            std::string::npos);
}

TEST(HtmlPage, ADayWithoutItsLogHasNoChartAndADashForEachKind) {
  const std::string page =
      countsHtml({&dayKind, false, {dayWith({2027, 1, 5}, std::nullopt)}, {}}, detailsNamed(""));
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("No log was found for this day."), std::string::npos);
  // A dash, not 0, keeps a day that was not counted apart from a day on which nothing happened.
  for (const EventKind& kind : eventKinds)
    EXPECT_EQ(rowCells(page, std::string(kind.label)), std::vector<std::string>{"-"});
}

// Weeks: one counted without a log that cannot be read, one without a
// log, one whose only log cannot be read, and the last not over; the Total
// and Average are of the logs read, per day with a log.
TEST(HtmlPage, ATableHasTheBulletinsRowsMarksTotalAverageAndNotes) {
  // Two logs were read and one was not, so this week has tallies and an unreadable log at once.
  // Its row shows the counts with a question mark at the heading, and its Logs cell counts only
  // the two that were read.
  CountedPeriod counted{
      {{2026, 11, 30}, {2026, 12, 6}}, false, {"a", "b"}, {"bad"}, talliesOf(3, 1), {"120226.LOG"}};
  CountedPeriod noLog{{{2026, 12, 7}, {2026, 12, 13}}, false, {}, {}, std::nullopt, {}};
  CountedPeriod unreadable{
      {{2026, 12, 14}, {2026, 12, 20}}, false, {}, {"bad"}, std::nullopt, {"121626.LOG"}};
  CountedPeriod soFar{{{2026, 12, 21}, {2026, 12, 23}}, true, {"c"}, {}, talliesOf(0, 2), {}};
  const std::string page = countsHtml(
      {&periodKindNamed("week"), true, {counted, noLog, unreadable, soFar}, {}}, detailsNamed(""));

  // Puts the Logs cell before the counts, since it is the first td of a row in this table.
  auto row = [](std::string logs, std::vector<std::string> counts) {
    counts.insert(counts.begin(), std::move(logs));
    return counts;
  };
  EXPECT_EQ(rowCells(page, "<time datetime=\"2026-11-30\">W49 11-30-2026</time> ?</th>"),
            row("2", {"3", "4", "5", "6", "7", "8", "9"}));
  // One more than the number of kinds, for the Logs cell, which shows the same sign as the counts.
  EXPECT_EQ(rowCells(page, "<time datetime=\"2026-12-07\">W50 12-07-2026</time></th>"),
            std::vector<std::string>(eventKinds.size() + 1, "-"));
  EXPECT_EQ(rowCells(page, "<time datetime=\"2026-12-14\">W51 12-14-2026</time></th>"),
            std::vector<std::string>(eventKinds.size() + 1, "?"));
  EXPECT_EQ(rowCells(page, "<time datetime=\"2026-12-21\">W52 12-21-2026</time> *</th>"),
            row("1", {"0", "2", "4", "6", "8", "10", "12"}));
  // Sums of the two weeks that have tallies: 2 + 1 logs, then 3 + 0, 4 + 2, 5 + 4 and so on. The
  // weeks without tallies add nothing.
  EXPECT_EQ(rowCells(page, "Total"), row("3", {"3", "6", "9", "12", "15", "18", "21"}));
  // The divisor is the 3 logs read, not the 4 weeks: 3 / 3 is 1.0 and 21 / 3 is 7.0. The Logs cell
  // stays empty here.
  EXPECT_EQ(rowCells(page, "Average"), row("", {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0"}));
  // The last entry is a heading and not a note: the Total carries the question mark too, because
  // it lacks the logs that could not be read.
  for (const char* note : {"<p>* so far: to 12-23-2026</p>", "<p>- no log for that week</p>",
                           "<p>? a log that could not be read: the row leaves it out</p>",
                           "<tr><th scope=\"row\">Total ?</th>"})
    EXPECT_NE(page.find(note), std::string::npos) << note;
  EXPECT_EQ(between(page, "<title>", "</title>"),
            "BBS Usage Statistics by Week, 11-30-2026 to 12-23-2026");
  // The chart is of the first kind per period; no bar for a period not counted.
  EXPECT_NE(page.find(">W50 12-07-2026 - no log</text>"), std::string::npos);
  EXPECT_NE(page.find(">W51 12-14-2026 ? a log that could not be read</text>"), std::string::npos);
  // A period that was counted and had no callers shows its 0, unlike the two above, which give a
  // reason in place of a number.
  EXPECT_NE(page.find(">W52 12-21-2026 * 0</text>"), std::string::npos);
}

// Days carry no Logs column; a table whose periods have no log at all has
// no Average to give; months are named as the bulletin names them.
TEST(HtmlPage, ColumnsAndLabelsFollowThePeriodLength) {
  const CountedPeriods days{
      &periodKindNamed("day"),
      true,
      {dayWith({2027, 1, 4}, std::nullopt), dayWith({2027, 1, 5}, std::nullopt)},
      {}};
  const std::string page = countsHtml(days, detailsNamed(""));
  EXPECT_EQ(page.find("Logs</th>"), std::string::npos);
  // No extra cell this time, as there is no Logs column, and the Total of days that were not
  // counted is a dash and not 0.
  EXPECT_EQ(rowCells(page, "Total"), std::vector<std::string>(eventKinds.size(), "-"));
  EXPECT_EQ(rowCells(page, "Average"), std::vector<std::string>(eventKinds.size(), "-"));
  EXPECT_NE(page.find(">Mon 01-04-2027</time>"), std::string::npos);
  EXPECT_NE(page.find("<th scope=\"col\">Day</th>"), std::string::npos);
  CountedPeriod january{{{2027, 1, 1}, {2027, 1, 5}}, true, {"a", "b"}, {}, talliesOf(101, 7), {}};
  const std::string months =
      countsHtml({&periodKindNamed("month"), true, {january}, {}}, detailsNamed(""));
  EXPECT_NE(months.find("<time datetime=\"2027-01-01\">Jan 2027</time> *</th>"), std::string::npos);
  EXPECT_NE(months.find("<th scope=\"col\">Starting</th><th scope=\"col\">Logs</th>"),
            std::string::npos);
  // January has two logs, so its counts 101, 108, 115 and so on are halved to 50.5, 54.0, 57.5.
  // The five days from the 1st to the 5th play no part in it.
  EXPECT_EQ(rowCells(months, "Average"),
            (std::vector<std::string>{"", "50.5", "54.0", "57.5", "61.0", "64.5", "68.0", "71.5"}));
  // Only the marks a table shows are explained.
  EXPECT_EQ(months.find("<p>- no log"), std::string::npos);
  EXPECT_EQ(months.find("<p>? a log"), std::string::npos);
  // With no unreadable log the Total has no question mark.
  EXPECT_NE(months.find("<tr><th scope=\"row\">Total</th>"), std::string::npos);
  EXPECT_NE(months.find("<p>* so far: to 01-05-2027</p>"), std::string::npos);
}

// With --top: each ranked day in the order given, under its rank, with its
// counts of every kind in the kinds' columns; the range's unreadable log
// and the day not over are explained, and the chart is of callers per day.
TEST(HtmlPage, TheBusiestDaysAreRankedInTheirOrderWithEveryCount) {
  // The second and third days tie at 30 callers, so the page has to keep the order it is given.
  // Their other counts differ (steps of 1 and 0), which would reveal a swap.
  const std::vector<RankedDay> ranked{{{2026, 12, 1}, "120126.LOG", talliesOf(40, 3), true},
                                      {{2026, 11, 9}, "110926.LOG", talliesOf(30, 1), false},
                                      {{2026, 11, 20}, "112026.LOG", talliesOf(30, 0), false}};
  // The months' own tallies are all zero, so the counts expected below can only have come from the
  // ranked days. The months still supply the range in the title and the unreadable log.
  CountedPeriod november{
      {{2026, 11, 1}, {2026, 11, 30}}, false, {"a"}, {"bad"}, talliesOf(0, 0), {"111526.LOG"}};
  CountedPeriod december{{{2026, 12, 1}, {2026, 12, 1}}, true, {"b"}, {}, talliesOf(0, 0), {}};
  const std::string page = countsHtml(
      {&periodKindNamed("month"), true, {november, december}, ranked}, detailsNamed("Realm"));

  std::vector<std::vector<std::string>> rows;
  // Relies on each ranked row standing on one line of the page, as the pattern does not cross a
  // line break.
  const std::regex row("<tr><td data-label=\"Rank\">[^\n]*</tr>");
  for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it) {
    std::vector<std::string> cells;
    const std::string line = it->str();
    // A cell that opens with a time element is read by its datetime attribute, group 2, and any
    // other by its text, group 3. The day is thus compared as an ISO date, without its weekday or
    // mark.
    const std::regex cell("<t[dh][^>]*>(<time datetime=\"([^\"]*)\">)?([^<]*)");
    for (std::sregex_iterator c(line.begin(), line.end(), cell), stop; c != stop; ++c)
      cells.push_back((*c)[2].matched ? (*c)[2].str() : (*c)[3].str());
    rows.push_back(cells);
  }
  std::vector<std::vector<std::string>> expected;
  for (std::size_t place = 0; place < ranked.size(); ++place) {
    std::vector<std::string> cells{std::to_string(place + 1), isoDateText(ranked[place].date)};
    for (const EventKind& kind : eventKinds)
      cells.push_back(std::to_string(ranked[place].tallies.*kind.field));
    expected.push_back(cells);
  }
  EXPECT_EQ(rows, expected);
  std::string headings;
  for (const EventKind& kind : eventKinds)
    headings += "<th scope=\"col\">" + std::string(kind.label) + "</th>";
  EXPECT_NE(page.find("<th scope=\"col\">Rank</th><th scope=\"col\">Day</th>" + headings),
            std::string::npos);
  EXPECT_EQ(between(page, "<title>", "</title>"),
            "Realm Usage Statistics, Busiest days, 11-01-2026 to 12-01-2026");
  EXPECT_EQ(between(page, "<caption>", "</caption>"), "Busiest days, 11-01-2026 to 12-01-2026");
  EXPECT_NE(page.find(">Tue 12-01-2026</time> *</th>"), std::string::npos);
  EXPECT_NE(page.find(">Mon 11-09-2026</time></th>"), std::string::npos);
  for (const char* note : {"<p>* so far: its log is not whole yet</p>",
                           "<p>? a log of the range could not be read: not ranked</p>"})
    EXPECT_NE(page.find(note), std::string::npos) << note;
  // A ranking has no Total row, nor the word anywhere else on the page.
  EXPECT_EQ(page.find("Total"), std::string::npos);
  std::vector<std::string> bars;
  const std::regex bar("<text x=\"0\" y=\"[0-9]+\">([^<]*)</text>");
  for (std::sregex_iterator it(page.begin(), page.end(), bar), end; it != end; ++it)
    bars.push_back((*it)[1]);
  // The number after each day is its count of the first kind, and the asterisk stands between the
  // two for the day that is not over.
  EXPECT_EQ(bars, (std::vector<std::string>{"Tue 12-01-2026 * 40", "Mon 11-09-2026 30",
                                            "Fri 11-20-2026 30"}));
  EXPECT_NE(page.find("<title>" + std::string(eventKinds.front().label) +
                      " per day, Busiest days, 11-01-2026 to 12-01-2026</title>"),
            std::string::npos);
  EXPECT_NE(page.find("</tr></thead>\n<tbody>\n<tr><td data-label=\"Rank\">1</td>"),
            std::string::npos);
  EXPECT_NE(page.find("</tr>\n</tbody>\n</table>\n<p>* so far"), std::string::npos);
  // Only unreadable logs in the range: nothing ranked, and no chart.
  const std::string none =
      countsHtml({&periodKindNamed("month"), true, {november}, {{}}}, detailsNamed(""));
  // An empty ranking is still a ranking: the page says that no day qualified and does not fall
  // back to the table of months that the plain {} gives in the tests above.
  EXPECT_NE(none.find("<p>No day of the range had a log read.</p>"), std::string::npos);
  EXPECT_EQ(none.find("<svg"), std::string::npos);
  // Without a note it does not need.
  const std::string whole =
      countsHtml({&periodKindNamed("month"), true, {december}, {{ranked[1]}}}, detailsNamed(""));
  // December itself is not over, but the one day ranked is whole, so the note follows the days
  // shown and not the periods behind them.
  EXPECT_EQ(whole.find("<p>* so far"), std::string::npos);
  EXPECT_EQ(whole.find("<p>? a log"), std::string::npos);
}

}  // namespace
}  // namespace tallyboard
