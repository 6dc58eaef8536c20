#include "logscan/whole_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "logscan/classify_line.h"
#include "logscan/marker_table.h"
#include "tests/testing/marker_words.h"

namespace tallyboard {
namespace {

using Classifier = WholeLines (*)(std::string_view, UsageTallies&);

struct Expected {
  std::size_t bytes = 0;
  UsageTallies tallies;
};

// The first `lines` lines of a log made only of CR LF lines, classified one by one.
Expected lineByLine(const std::string& log, std::uint64_t lines) {
  Expected expected;
  for (std::uint64_t n = 0; n < lines; ++n) {
    std::size_t end = log.find('\r', expected.bytes);
    classifyLine(std::string_view(log).substr(expected.bytes, end - expected.bytes),
                 expected.tallies);
    expected.bytes = end + 1 + (end + 1 < log.size() && log[end + 1] == '\n');
  }
  return expected;
}

// Only whole blocks of 64 are looked at; a CR that is the log's last byte waits.
std::uint64_t linesEndingInWholeBlocks(const std::string& log) {
  std::size_t blocksEnd = log.size() / 64 * 64;
  std::uint64_t lines = 0;
  for (std::size_t at = 0; at < blocksEnd; ++at) lines += log[at] == '\r' && at + 1 < log.size();
  return lines;
}

std::vector<std::pair<const char*, Classifier>> classifiers() {
  std::vector<std::pair<const char*, Classifier>> all = {{"portable", classifyWholeLinesPortably}};
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
  if (haveAvx2()) all.emplace_back("avx2", classifyWholeLinesWithAvx2);
#endif
  return all;
}

// It may leave lines to the reader, but what it takes it must count right.
void expectSameAsLineByLine(const std::string& log, std::uint64_t atLeastLines) {
  for (auto [name, classify] : classifiers()) {
    UsageTallies tallies;
    WholeLines whole = classify(log, tallies);
    EXPECT_GE(whole.lines, atLeastLines) << name;
    Expected expected = lineByLine(log, whole.lines);
    EXPECT_EQ(whole.bytes, expected.bytes) << name;
    EXPECT_EQ(tallies, expected.tallies) << name;
  }
}

TEST(ClassifyWholeLines, CountsAsEachLineWouldAcrossBlocks) {
  std::vector<std::string> pieces = testing::markerWords();
  pieces.insert(pieces.end(), {" ", "x"});
  std::mt19937 random(1994);
  for (int round = 0; round < 300; ++round) {
    std::string log;
    std::uint64_t lines = 0;
    while (log.size() < 4096) {
      for (auto n = random() % 6; n > 0; --n) log += pieces[random() % pieces.size()];
      log += random() % 4 == 0 ? "\r" : "\r\n";
      ++lines;
    }
    log += "++ unfinished";  // the last line goes on past the bytes given
    expectSameAsLineByLine(log, linesEndingInWholeBlocks(log));
    if (HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

// Mostly lines with one marker at most, as in a board's log, and now and
// then a line with two of a kind, which the classifier must count once.
TEST(ClassifyWholeLines, CountsLinesWithTwoHitsOfAKindOnceAmongPlainOnes) {
  const char* single[] = {"++ (0012) user42 Logon 3 - Node 1",
                          "X- ran external program",
                          "P+ posted",
                          "E+ sent",
                          "N+ New user",
                          "D- downloaded QWK packet",
                          "U+ uploaded REP packet",
                          "   Hung up after 5",
                          "D- FILE0007.ZIP",
                          "",
                          "x"};
  std::vector<std::string> twice = {"+++", "++ N+ ++"};
  for (const Marker& marker : markerTable) {
    twice.push_back(std::string(marker.text) + " " + std::string(marker.text));
    twice.push_back(std::string(marker.text) + std::string(marker.text));
  }
  std::mt19937 random(2026);
  for (unsigned twiceIn : {0u, 40u, 400u}) {
    for (int round = 0; round < 40; ++round) {
      std::string log;
      while (log.size() < 24 * 1024) {
        log += twiceIn != 0 && random() % twiceIn == 0 ? twice[random() % twice.size()]
                                                       : single[random() % std::size(single)];
        log += std::string(random() % 40, 'x') + "\r\n";
      }
      log += "E+ unfinished";  // the last line goes on past the bytes given
      expectSameAsLineByLine(log, linesEndingInWholeBlocks(log));
      if (HasFailure()) {
        ADD_FAILURE() << "one line in " << twiceIn << ", round " << round;
        return;
      }
    }
  }
}

TEST(ClassifyWholeLines, StopsBeforeTheFirstLineThatNeedsTheReader) {
  using namespace std::string_literals;
  const std::string rest(200, 'x');  // so that the line's end lies in a later block
  struct Case {
    std::string log;
    std::uint64_t lines;
  };
  const std::vector<Case> cases{
      {"++ a\r\nN+ b\x1a" + rest + "\r\n" + rest, 1},
      {"++ a\r\nN+\0b"s + rest + "\r\n" + rest, 1},
      {"++ a\r\nN+\nb" + rest + "\r\n" + rest, 1},
      {"++ a\r\nN+ b\r\n" + rest + "\n\r\r\n" + rest, 2},
      {std::string(32767, '+') + "\r\n" + rest, 0},
      {std::string(32766, '+') + "\r\n" + rest, 1},
      {"++ a\r\n" + std::string(32767, '+') + "\r\n" + rest, 1},
      {"++ a\r\n" + std::string(32766, '+') + "\r\n" + rest, 2},
      {rest + "\r\n" + std::string(32767, '-') + "\r\n" + rest, 1},
      // A CR that is the last byte given may yet be followed by its LF.
      {std::string(63, 'x') + "\r", 0},
      {"++\r\n" + std::string(59, 'x') + "\r", 1},
  };
  for (const Case& c : cases) {
    for (auto [name, classify] : classifiers()) {
      UsageTallies tallies;
      EXPECT_EQ(classify(c.log, tallies).lines, c.lines) << name << " " << c.log.substr(0, 12);
    }
  }
}

// A block's carry out to the next is whether its open line holds the word:
// never for a block of bare CRs, where every byte ends a line; through a
// block without a CR; out of the top byte into a CR that opens the next.
TEST(ClassifyWholeLines, TheCarryFromBlockToBlock) {
  std::string plainLines;
  for (int i = 0; i < 40; ++i) plainLines += "x\r\n";
  const std::string logs[] = {
      std::string(64, '\r') + plainLines,
      std::string(128, '\r') + plainLines,
      "++" + std::string(190, 'x') + "\r\n" + plainLines,
      std::string(62, 'x') + "N+\r\n" + plainLines,
  };
  for (const std::string& log : logs) {
    SCOPED_TRACE(::testing::PrintToString(log.substr(0, 4)));
    expectSameAsLineByLine(log + "x", linesEndingInWholeBlocks(log + "x"));
  }
}

TEST(ClassifyWholeLines, ManyMarkersOnEveryLine) {
  std::string line;
  for (const Marker& marker : markerTable)
    line += std::string(marker.text) + " " + std::string(marker.unlessLineHolds) + " ";
  std::string log;
  for (int i = 0; i < 50; ++i) log += line + "\r\n";
  expectSameAsLineByLine(log, linesEndingInWholeBlocks(log));
}

}  // namespace
}  // namespace tallyboard
