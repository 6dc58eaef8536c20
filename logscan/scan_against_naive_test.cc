// The whole scan, block classifier and reader taking turns, against a
// naive reading of the line rules and the marker table that shares no code
// with it, over generated logs full of what makes the rules hard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "logscan/marker_table.h"
#include "tests/testing/marker_words.h"
#include "tests/testing/naive_reading.h"
#include "tests/testing/scan_oracle.h"

namespace tallyboard {
namespace {

using namespace std::string_literals;

// Markers, pieces of markers and every byte the line rules treat apart,
// with runs of plain text so that whole blocks of plain lines occur too.
std::string hostileLog(std::mt19937& random) {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> all = testing::markerWords();
    for (const std::string& apart : {"\r\n"s, "\r\n"s, "\r\n"s, "\r"s, "\n"s, "\n\r"s, "\n\n\r"s,
                                     "\n\0\r"s, "\0"s, "\r\0\n"s, " "s})
      all.push_back(apart);
    return all;
  }();
  std::string log;
  std::size_t size = random() % 6000;
  while (log.size() < size) {
    switch (random() % 10) {
      case 0:
        log.append(random() % 300, 'x');
        break;
      case 1:
        log += "++ (0012) user42 Logon 3 - Node 1\r\n";
        break;
      default:
        log += pieces[random() % pieces.size()];
    }
  }
  if (random() % 8 == 0) log.append(32766 + random() % 3, '+');  // at the line limit or past it
  if (random() % 10 == 0) log += "\x1a++ after the end\r\n";
  return log;
}

TEST(ScanAgainstNaiveReading, HostileLogsInReadsOfEverySize) {
  // The same logs every run, so that a failure comes again; the fuzzer draws
  // fresh ones. Another seed: TALLYBOARD_TEST_SEED=n.
  const char* given = std::getenv("TALLYBOARD_TEST_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 19941221;
  std::mt19937 random(seed);
  for (int round = 0; round < 400; ++round) {
    std::string log = hostileLog(random);
    std::size_t chunk = 1 + random() % (random() % 2 ? 64 : 70000);
    std::string disagreement = testing::scanDisagreement(log, chunk);
    if (!disagreement.empty()) {
      ADD_FAILURE() << disagreement << ": seed " << seed << ", round " << round << ", reads of "
                    << chunk << " bytes";
      return;
    }
  }
}

// Each row of the marker table on a line of its own, and each beside each
// other, with and without the word that shuts the other out: the naive
// reading keeps its own list of markers, and this is where the two lists
// are held to each other. Its own kind counts one for a marker alone.
TEST(ScanAgainstNaiveReading, EveryMarkerAloneAndBesideEachOther) {
  for (const Marker& marker : markerTable) {
    const std::string alone(marker.text);
    UsageTallies tallies;
    naive::classify(alone, tallies);
    EXPECT_EQ(tallies.*marker.tally, 1u) << "the naive reading of " << alone;
    std::string log = alone + "\r\n";
    for (const Marker& other : markerTable) {
      for (std::string_view between : {"", " ", "x"})
        log += alone + std::string(between) + std::string(other.text) + "\r\n";
      log += alone + " " + std::string(other.unlessLineHolds) + "\r\n";
    }
    for (std::size_t readSize : {1u, 7u, 70000u})
      EXPECT_EQ(testing::scanDisagreement(log, readSize), "") << alone << ", reads of " << readSize;
  }
}

}  // namespace
}  // namespace tallyboard
