// The whole scan, block classifier and reader taking turns, against a
// naive reading of the line rules and the marker table that shares no code
// with it, over generated logs full of what makes the rules hard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/testing/scan_oracle.h"

namespace tallyboard {
namespace {

// Markers, pieces of markers and every byte the line rules treat apart,
// with runs of plain text so that whole blocks of plain lines occur too.
std::string hostileLog(std::mt19937& random) {
  static const char* const pieces[] = {
      "++",  " Hung up", "Hung up", "X-",     "P+",     "E+", "D-",     "U+",   "N+",   "QWK",
      "REP", "Q",        "WK",      "RE",     "+",      "-",  " ",      "\r\n", "\r\n", "\r\n",
      "\r",  "\n",       "\n\r",    "\n\n\r", "\n\0\r", "\0", "\r\0\n", "qwk",  "rep"};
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
      default: {
        std::string_view piece = pieces[random() % std::size(pieces)];
        log.append(piece.data(), piece == "\0" || piece == "\n\0\r" || piece == "\r\0\n"
                                     ? piece.size() + 1
                                     : piece.size());
      }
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

}  // namespace
}  // namespace tallyboard
