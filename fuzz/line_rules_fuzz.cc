// Arbitrary bytes as a log, through the real line reader and classifier,
// checked against a deliberately naive reading of the same rules written
// here from scratch: a plain byte loop that shares no code with the reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logscan/classify_line.h"
#include "logscan/line_reader.h"
#include "logscan/whole_lines.h"
#include "platform/failure.h"

namespace {

using tallyboard::UsageTallies;

constexpr std::size_t longestLine = 32766;

// The log from memory, in short reads that put line ends and CR LF pairs
// across the reader's refills.
struct MemoryLog : tallyboard::PosixFileSystem {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t chunk = 1;
  ssize_t read(int, void* buffer, size_t wanted) override {
    std::size_t count = std::min({wanted, chunk, size});
    std::copy(data, data + count, static_cast<std::uint8_t*>(buffer));
    data += count;
    size -= count;
    return static_cast<ssize_t>(count);
  }
  int close(int) override { return 0; }
};

struct Reading {
  std::vector<std::string> lines;
  std::vector<std::size_t> ends;  // where each line's line end ends
  bool tooLong = false;
};

Reading naiveLines(const std::uint8_t* data, std::size_t size) {
  Reading reading;
  std::size_t end = 0;
  while (end < size && data[end] != 0x1A) ++end;
  std::size_t i = 0;
  while (i < end) {
    std::string line;
    bool lastWasLineFeed = false;
    while (i < end) {
      std::uint8_t byte = data[i];
      i = i + 1;
      if (byte == '\r' && !lastWasLineFeed) {
        if (i < end && data[i] == '\n') i = i + 1;
        break;
      }
      if (byte == 0) {
        lastWasLineFeed = false;
      } else {
        line.push_back(static_cast<char>(byte));
        lastWasLineFeed = byte == '\n';
      }
    }
    if (line.size() > longestLine) {
      reading.tooLong = true;
      return reading;
    }
    reading.lines.push_back(line);
    reading.ends.push_back(i);
  }
  return reading;
}

bool naiveHolds(const std::string& line, const char* marker) {
  std::size_t length = 0;
  while (marker[length] != 0) length = length + 1;
  for (std::size_t start = 0; start + length <= line.size(); start = start + 1) {
    std::size_t matched = 0;
    while (matched < length && line[start + matched] == marker[matched]) matched = matched + 1;
    if (matched == length) return true;
  }
  return false;
}

void naiveCount(std::int16_t& counter) {
  if (counter != 32767) counter = static_cast<std::int16_t>(counter + 1);
}

void naiveClassify(const std::string& line, UsageTallies& t) {
  if (naiveHolds(line, "++")) naiveCount(t.callers);
  if (naiveHolds(line, " Hung up")) naiveCount(t.carrierDrops);
  if (naiveHolds(line, "X-")) naiveCount(t.doors);
  if (naiveHolds(line, "P+")) naiveCount(t.messages);
  if (naiveHolds(line, "E+")) naiveCount(t.messages);
  if (naiveHolds(line, "D-") && !naiveHolds(line, "QWK")) naiveCount(t.downloads);
  if (naiveHolds(line, "U+") && !naiveHolds(line, "REP")) naiveCount(t.uploads);
  if (naiveHolds(line, "N+")) naiveCount(t.newUsers);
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
  if (whole.lines == 0) {
    if (whole.bytes != 0 || !(tallies == UsageTallies{})) mismatch("whole lines: nothing taken, something counted");
    return;
  }
  if (whole.bytes != expected.ends[whole.lines - 1]) {
    std::fprintf(stderr, "%zu lines taken as %zu bytes; the naive reading ends them at %zu\n",
                 static_cast<std::size_t>(whole.lines), whole.bytes, expected.ends[whole.lines - 1]);
    mismatch("whole lines: bytes taken");
  }
  UsageTallies naive;
  for (std::size_t n = 0; n < whole.lines; ++n) naiveClassify(expected.lines[n], naive);
  if (!(tallies == naive)) mismatch("whole lines: tallies");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  MemoryLog files;
  files.chunk = 1 + data[0] % 64 * (data[0] & 0x80 ? 1024 : 1);
  files.data = data + 1;
  files.size = size - 1;
  Reading expected = naiveLines(data + 1, size - 1);
  UsageTallies expectedTallies;
  for (const auto& line : expected.lines) naiveClassify(line, expectedTallies);

  tallyboard::LogLineReader reader(files, 0, "FUZZ.LOG");
  UsageTallies tallies;
  std::size_t count = 0;
  bool tooLong = false;
  try {
    while (!reader.atEnd()) {
      std::string_view line = reader.readLine();
      if (count >= expected.lines.size() || line != expected.lines[count]) mismatch("a line");
      tallyboard::classifyLine(line, tallies);
      ++count;
    }
  } catch (const tallyboard::Failure&) {
    tooLong = true;
  }
  if (tooLong != expected.tooLong) mismatch("the line limit");
  std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  checkWholeLines(tallyboard::classifyWholeLinesPortably, content, expected);
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
  if (tallyboard::haveAvx2()) checkWholeLines(tallyboard::classifyWholeLinesWithAvx2, content, expected);
#endif
  if (count != expected.lines.size()) mismatch("the number of lines");
  if (!(tallies == expectedTallies)) mismatch("the tallies");
  return 0;
}
