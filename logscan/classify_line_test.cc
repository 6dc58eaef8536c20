/*
 * Feeds single lines to classifyLine and compares the whole UsageTallies that comes out, so a
 * count added to the wrong field fails just as a missing one does. Most lines come from a table
 * that drives one parameterized test, each with the tallies it should add to a fresh set. The
 * remaining tests take a line with every marker, start from counts already high, and call the
 * table's compile-time rules at run time to see them refuse.
 */
#include "logscan/classify_line.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>

#include "logscan/marker_table.h"

namespace tallyboard {
namespace {

struct MarkerCase {
  const char* line;
  UsageTallies added;
};

// Stable test names: the line, with what is not a letter, digit, "+" or
// "-" shown as "_".
void PrintTo(const MarkerCase& c, std::ostream* out) {
  // The cast matters because isalnum is undefined for a negative char other than EOF.
  for (const char* p = c.line; *p; ++p)
    *out << (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' ? *p : '_');
}

// Tallies with one field set and the others as a fresh UsageTallies has them;
// with(&UsageTallies::messages, 2) expects two messages and nothing else.
UsageTallies with(Count UsageTallies::*field, Count count = 1) {
  UsageTallies tallies;
  tallies.*field = count;
  return tallies;
}

class MarkerTable : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTable, CountsEachMarkerOncePerLine) {
  UsageTallies tallies;
  classifyLine(GetParam().line, tallies);
  EXPECT_EQ(tallies, GetParam().added) << GetParam().line;
}

// Needed because with() sets a single field, while the line "U+ N+ in one line" adds to two.
UsageTallies uploadsAndNewUsers() {
  UsageTallies tallies;
  tallies.uploads = 1;
  tallies.newUsers = 1;
  return tallies;
}

// A repeated marker counts once, but "P+" and "E+" are separate markers feeding one tally, so a
// line with both adds 2 messages. A shut-out word works anywhere in the line, before the marker or
// inside a longer word such as "REPORT", and affects only its own marker: "D- U+ QWK" loses the
// download and keeps the upload.
INSTANTIATE_TEST_SUITE_P(
    ClassifyLine, MarkerTable,
    ::testing::Values(
        MarkerCase{"++ (0012) user42 Logon 3 - Node 1", with(&UsageTallies::callers)},
        MarkerCase{"++ ++ twice", with(&UsageTallies::callers)},
        MarkerCase{"   Hung up after 5 minutes", with(&UsageTallies::carrierDrops)},
        MarkerCase{" Hung up at the very start", with(&UsageTallies::carrierDrops)},
        MarkerCase{"Hung up without a blank", {}}, MarkerCase{"hung up in small letters", {}},
        MarkerCase{"X- (0012) ran external program", with(&UsageTallies::doors)},
        MarkerCase{"P+ posted on General", with(&UsageTallies::messages)},
        MarkerCase{"E+ sent e-mail", with(&UsageTallies::messages)},
        MarkerCase{"P+ and E+ on one line", with(&UsageTallies::messages, 2)},
        MarkerCase{"D- downloaded FILE0007.ZIP from MAIN", with(&UsageTallies::downloads)},
        MarkerCase{"D- downloaded QWK packet", {}}, MarkerCase{"QWK first, then D-", {}},
        MarkerCase{"D- downloaded qwk packet", with(&UsageTallies::downloads)},
        MarkerCase{"U+ uploaded FILE.ZIP", with(&UsageTallies::uploads)},
        MarkerCase{"U+ uploaded REP packet", {}}, MarkerCase{"U+ uploaded a REPORT", {}},
        MarkerCase{"U+ REP N+", with(&UsageTallies::newUsers)},
        MarkerCase{"U+ N+ in one line", uploadsAndNewUsers()},
        MarkerCase{"D- U+ QWK", with(&UsageTallies::uploads)},
        MarkerCase{"N+ New user", with(&UsageTallies::newUsers)},
        MarkerCase{"x- p+ e+ d- u+ n+ small letters", {}}, MarkerCase{"+ - nothing", {}},
        MarkerCase{"", {}}));

TEST(ClassifyLine, EveryMarkerAtOnce) {
  UsageTallies tallies;
  classifyLine("++ Hung up X- P+ E+ D- U+ N+", tallies);
  // The 2 is messages, from "P+" and "E+" together. The extra parentheses keep the preprocessor
  // from splitting the braced list into macro arguments at its commas.
  EXPECT_EQ(tallies, (UsageTallies{1, 1, 1, 2, 1, 1, 1}));
}

// A busy board's worst day passes what 16 bits hold; the count stays exact.
TEST(ClassifyLine, CountsGoOnPastSixteenBits) {
  UsageTallies tallies;
  tallies.callers = 32767;
  classifyLine("++", tallies);
  // One past the largest signed 16-bit value; the doors count below does the same for the unsigned
  // limit, where 16 bits would wrap to 0.
  EXPECT_EQ(tallies.callers, 32768u);
  tallies.doors = 65535;
  classifyLine("X-", tallies);
  EXPECT_EQ(tallies.doors, 65536u);
}

// The rules that hold a changed table back at compile time: they must
// refuse what they are there for, in the marker and in its shut-out word.
TEST(MarkerRules, RefuseAByteAboveAsciiAndABadWordOfAnyMarker) {
  // 0x7F is the last ASCII byte and 0x80 the first above it, so these two lines pin both sides of
  // the limit.
  EXPECT_TRUE(markerRules::isAscii("D-\x7F"));
  EXPECT_FALSE(markerRules::isAscii("\x80"));
  EXPECT_FALSE(markerRules::isAscii("\xB3"));
  EXPECT_TRUE(markerRules::everyWord([](std::string_view) { return true; }));
  // Each predicate rejects a single word, so a false result proves that word was visited: "++" is
  // a marker, and "QWK" below is a shut-out word.
  EXPECT_FALSE(markerRules::everyWord([](std::string_view word) { return word != "++"; }));
  EXPECT_FALSE(markerRules::everyWord([](std::string_view word) { return word != "QWK"; }));
}

}  // namespace
}  // namespace tallyboard
