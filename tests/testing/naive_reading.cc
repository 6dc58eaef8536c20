// A deliberately naive reading of the log's line rules and marker table: a
// plain byte loop that shares no code with the program. Built without
// coverage feedback, which it does not need and which would cost most of
// every run.
#include "tests/testing/naive_reading.h"

namespace naive {
namespace {

constexpr std::size_t longestLine = 32766;

bool holds(const std::string& line, const char* marker) {
  std::size_t length = 0;
  while (marker[length] != 0) length = length + 1;
  for (std::size_t start = 0; start + length <= line.size(); start = start + 1) {
    std::size_t matched = 0;
    while (matched < length && line[start + matched] == marker[matched]) matched = matched + 1;
    if (matched == length) return true;
  }
  return false;
}

void count(tallyboard::Count& counter) { counter = counter + 1; }

// True when the first CR or LF of the content is an LF.
bool hasLineFeedEnds(const std::uint8_t* data, std::size_t end) {
  for (std::size_t i = 0; i < end; i = i + 1) {
    if (data[i] == '\r') return false;
    if (data[i] == '\n') return true;
  }
  return false;
}

// Each LF ends a line; a CR that is the very byte before the LF goes with it.
void readLineFeedLines(const std::uint8_t* data, std::size_t end, Reading& reading) {
  std::size_t start = 0;
  while (start < end) {
    std::size_t stop = start;
    while (stop < end && data[stop] != '\n') stop = stop + 1;
    std::size_t textEnd = stop;
    if (stop < end && stop > start && data[stop - 1] == '\r') textEnd = stop - 1;
    std::string line;
    for (std::size_t k = start; k < textEnd; k = k + 1) {
      if (data[k] != 0) line.push_back(static_cast<char>(data[k]));
    }
    if (line.size() > longestLine) {
      reading.tooLong = true;
      return;
    }
    start = stop < end ? stop + 1 : end;
    reading.lines.push_back(line);
    reading.ends.push_back(start);
  }
}

void readCarriageReturnLines(const std::uint8_t* data, std::size_t end, Reading& reading) {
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
      return;
    }
    reading.lines.push_back(line);
    reading.ends.push_back(i);
  }
}

}  // namespace

Reading readLines(const std::uint8_t* data, std::size_t size) {
  Reading reading;
  std::size_t end = 0;
  while (end < size && data[end] != 0x1A) ++end;
  if (hasLineFeedEnds(data, end)) {
    readLineFeedLines(data, end, reading);
  } else {
    readCarriageReturnLines(data, end, reading);
  }
  return reading;
}

void classify(const std::string& line, tallyboard::UsageTallies& t) {
  if (holds(line, "++")) count(t.callers);
  if (holds(line, " Hung up")) count(t.carrierDrops);
  if (holds(line, "X-")) count(t.doors);
  if (holds(line, "P+")) count(t.messages);
  if (holds(line, "E+")) count(t.messages);
  if (holds(line, "D-") && !holds(line, "QWK")) count(t.downloads);
  if (holds(line, "U+") && !holds(line, "REP")) count(t.uploads);
  if (holds(line, "N+")) count(t.newUsers);
}

}  // namespace naive
