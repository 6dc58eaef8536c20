// The scan's core, line reader and classifier, on realistic and hostile
// logs; and the line reader alone, for the logs that the classifier must
// decline line after line.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "bench/bbs_log.h"
#include "logscan/classify_line.h"
#include "logscan/daily_log_scan.h"
#include "logscan/line_reader.h"

namespace tallyboard {
namespace {

// Stops at the first whole line that reaches `bytes`, so a log can run over: 16 MiB of 30002-byte
// lines is 560 lines, 16801120 bytes.
std::string repeatedLines(const std::string& line, std::size_t bytes) {
  std::string log;
  while (log.size() < bytes) log += line + "\r\n";
  return log;
}

constexpr std::size_t logBytes = 16 << 20;

// As the scan without the block classifier: every line told, then read.
UsageTallies readLineByLine(LogLineReader& reader) {
  NoScanProgress none;
  ScanProgress* progress = &none;
  // Hides from the optimiser which object the pointer leads to, so the call for each line below is
  // really made and its cost is measured.
  benchmark::DoNotOptimize(progress);
  UsageTallies tallies;
  while (!reader.atEnd()) {
    progress->linesScanned(1);
    classifyLine(reader.readLine(), tallies);
  }
  return tallies;
}

template <typename Scan>
void timeScan(benchmark::State& state, const std::string& log, Scan scan) {
  int fd = ::memfd_create("log", 0);
  // A short write counts as a failure too. After SkipWithError the timed loop is not entered, so
  // no figure comes from a cut-off log.
  if (::write(fd, log.data(), log.size()) != static_cast<ssize_t>(log.size()))
    state.SkipWithError("memfd");
  PosixFileSystem files;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    // A duplicate shares its file offset with `fd`, so the seek above rewinds it as well, and `fd`
    // itself is kept for the next round.
    LogLineReader reader(files, ::dup(fd), "BENCH.LOG");
    benchmark::DoNotOptimize(scan(reader));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
  ::close(fd);
}

void scanCore(benchmark::State& state, const std::string& log) {
  timeScan(state, log, [](LogLineReader& reader) {
    NoScanProgress progress;
    return scanLog(reader, progress);
  });
}

void lineReaderAlone(benchmark::State& state, const std::string& log) {
  timeScan(state, log, readLineByLine);
}

// The NUL opens the line after each LF, not the one it ends. The first line stays as it was, and
// the last NUL stands alone without a line end.
std::string withNulInEveryLine(const std::string& log) {
  std::string odd;
  for (char c : log) {
    odd += c;
    if (c == '\n') odd += '\0';
  }
  return odd;
}

const std::string realistic = bench::makeBbsLog(logBytes);
const std::string emptyLines = repeatedLines("", logBytes);
const std::string longLines = repeatedLines(std::string(30000, 'x'), logBytes);
// Built from `realistic`, which must stay defined above it: objects in one source file are
// initialised in the order of their definitions.
const std::string nulInEveryLine = withNulInEveryLine(realistic);
// The replacement starts at index 1, so a line is one plus, 29 minuses and 30 pluses.
const std::string plusMinus = repeatedLines(
    std::string(60, '+').replace(1, 58, std::string(29, '-') + std::string(29, '+')), logBytes);

BENCHMARK_CAPTURE(scanCore, realistic, realistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, emptyLines, emptyLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, longLines, longLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, plusAndMinus, plusMinus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, nulInEveryLine, nulInEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lineReaderAlone, nulInEveryLine, nulInEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lineReaderAlone, realistic, realistic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyboard

BENCHMARK_MAIN();
