/*
 * Reads the same bytes twice, once with the naive byte loop and once through LogLineReader and
 * scanLog, and returns the first difference found.
 */
#include "tests/testing/scan_oracle.h"

#include "logscan/daily_log_scan.h"
#include "logscan/line_reader.h"
#include "platform/failure.h"
#include "tests/testing/line_count.h"
#include "tests/testing/memory_log.h"
#include "tests/testing/naive_reading.h"

namespace tallyboard::testing {

std::string scanDisagreement(std::string_view log, std::size_t readSize) {
  naive::Reading expected =
      naive::readLines(reinterpret_cast<const std::uint8_t*>(log.data()), log.size());
  UsageTallies expectedTallies;
  for (const auto& line : expected.lines) naive::classify(line, expectedTallies);

  MemoryLog files(log, readSize);
  LogLineReader reader(files, 0, "TEST.LOG");
  LineCount progress;
  UsageTallies tallies;
  bool tooLong = false;
  try {
    tallies = scanLog(reader, progress);
  } catch (const Failure&) {
    tooLong = true;
  }
  if (tooLong != expected.tooLong) return "scan: the line limit";
  // Both stopped at the limit, so nothing more is compared: the throw left tallies unassigned,
  // while the naive reading still holds the lines before the long one.
  if (tooLong) return "";
  if (!(tallies == expectedTallies)) return "scan: the tallies";
  if (progress.lines != expected.lines.size()) return "scan: the number of lines told";
  return "";
}

}  // namespace tallyboard::testing
