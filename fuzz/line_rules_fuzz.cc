// Arbitrary bytes as a log, through the real line reader, classifiers and
// scan, checked against the naive reading beside this file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logscan/classify_line.h"
#include "logscan/daily_log_scan.h"
#include "logscan/line_reader.h"
#include "logscan/whole_lines.h"
#include "platform/failure.h"
#include "tests/testing/memory_log.h"
#include "tests/testing/naive_reading.h"
#include "tests/testing/scan_oracle.h"

namespace {

using tallyboard::UsageTallies;

using naive::Reading;

// The first byte chooses the size of the reads; the rest is the log.
std::size_t readSize(const std::uint8_t* data) {
  // The low six bits give 0 to 63 and the top bit scales that by 1024; the added 1 keeps the size
  // above zero. A first byte of 0x05 gives 6, and 0x85 gives 5 * 1024 + 1 = 5121.
  return 1 + data[0] % 64 * (data[0] & 0x80 ? 1024 : 1);
}
// Needs a size of at least 1, as size - 1 would wrap round at 0; the fuzz entry returns on empty
// input before calling this.
std::string_view content(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data + 1), size - 1};
}

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "mismatch with the naive reading: %s\n", what);
  std::abort();
}

}  // namespace

// Whole lines taken by the block classifier must be exactly the first lines
// of the naive reading, counted the same.
void checkWholeLines(tallyboard::WholeLines (*classify)(std::string_view, UsageTallies&),
                     std::string_view content, const Reading& expected) {
  UsageTallies tallies;
  tallyboard::WholeLines whole = classify(content, tallies);
  if (whole.lines > expected.lines.size()) mismatch("whole lines: too many lines");
  // With no line taken, whole.lines - 1 would wrap round and index far outside expected.ends, so
  // this case is settled first.
  if (whole.lines == 0) {
    if (whole.bytes != 0 || !(tallies == UsageTallies{}))
      mismatch("whole lines: nothing taken, something counted");
    return;
  }
  if (whole.bytes != expected.ends[whole.lines - 1]) {
    std::fprintf(stderr, "%zu lines taken as %zu bytes; the naive reading ends them at %zu\n",
                 static_cast<std::size_t>(whole.lines), whole.bytes,
                 expected.ends[whole.lines - 1]);
    mismatch("whole lines: bytes taken");
  }
  UsageTallies counted;
  // The classifier may stop before the end of the log, so only the lines it took are counted here,
  // not the whole naive reading.
  for (std::size_t n = 0; n < whole.lines; ++n) naive::classify(expected.lines[n], counted);
  if (!(tallies == counted)) mismatch("whole lines: tallies");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  tallyboard::testing::MemoryLog files(content(data, size), readSize(data));
  Reading expected = naive::readLines(data + 1, size - 1);
  UsageTallies expectedTallies;
  for (const auto& line : expected.lines) naive::classify(line, expectedTallies);

  tallyboard::LogLineReader reader(files, 0, "FUZZ.LOG");
  UsageTallies tallies;
  std::size_t count = 0;
  bool tooLong = false;
  try {
    while (!reader.atEnd()) {
      std::string_view line = reader.readLine();
      // The bound is tested first, so that a line too many is reported instead of indexing past
      // expected.lines.
      if (count >= expected.lines.size() || line != expected.lines[count]) mismatch("a line");
      tallyboard::classifyLine(line, tallies);
      ++count;
    }
  } catch (const tallyboard::Failure&) {
    // Lines read before the throw stay counted, so the count and the tallies are still compared
    // below. A mismatch aborts instead of throwing, and so cannot end up here.
    tooLong = true;
  }
  if (tooLong != expected.tooLong) mismatch("the line limit");
  std::string disagreement =
      tallyboard::testing::scanDisagreement(content(data, size), readSize(data));
  if (!disagreement.empty()) mismatch(disagreement.c_str());
  checkWholeLines(tallyboard::classifyWholeLinesPortably, content(data, size), expected);
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
  // Being compiled in does not mean the processor can run it, so that is asked first.
  if (tallyboard::haveAvx2())
    checkWholeLines(tallyboard::classifyWholeLinesWithAvx2, content(data, size), expected);
#endif
  // The loop reports an extra or altered line; lines the reader left out show only here.
  if (count != expected.lines.size()) mismatch("the number of lines");
  if (!(tallies == expectedTallies)) mismatch("the tallies");
  return 0;
}
