// The scan's core, line reader and classifier, on realistic and hostile
// logs; and the line reader alone, for the logs that the classifier must
// decline line after line.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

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

// A log in memory: `size` bytes, `log` written at each of `places` and
// holes elsewhere.
struct LogInMemory {
  std::string log;
  std::vector<off_t> places = {0};
  off_t size = static_cast<off_t>(log.size());
};

template <typename Scan>
void timeScan(benchmark::State& state, const LogInMemory& memory, Scan scan) {
  int fd = ::memfd_create("log", 0);
  if (::ftruncate(fd, memory.size) != 0) state.SkipWithError("memfd");
  for (off_t place : memory.places) {
    if (::pwrite(fd, memory.log.data(), memory.log.size(), place) !=
        static_cast<ssize_t>(memory.log.size()))
      state.SkipWithError("memfd");
  }
  PosixFileSystem files;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    LogLineReader reader(files, ::dup(fd), "BENCH.LOG");
    benchmark::DoNotOptimize(scan(reader));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * memory.size);
  ::close(fd);
}

UsageTallies wholeScan(LogLineReader& reader) {
  NoScanProgress progress;
  return scanLog(reader, progress);
}

void scanCore(benchmark::State& state, const std::string& log) {
  timeScan(state, LogInMemory{log}, wholeScan);
}

// Its bytes per second count the holes too: the time is what tells.
void sparseScan(benchmark::State& state, const LogInMemory& memory) {
  timeScan(state, memory, wholeScan);
}

void lineReaderAlone(benchmark::State& state, const std::string& log) {
  timeScan(state, LogInMemory{log}, readLineByLine);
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
const std::string nulInEveryLine = withNulInEveryLine(realistic);
const std::string nulBytes(logBytes, '\0');
// The realistic log as a copy through a tool that turns CR LF into LF leaves it.
const std::string lfLineEnds = [] {
  std::string log = realistic;
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
  return log;
}();
// What a board's crash leaves: runs of NULs where the end of the log was.
const std::string realisticWithNulRuns = [] {
  std::string log = realistic;
  for (std::size_t at = 0; at + (1 << 20) < log.size(); at += 4 << 20)
    log.replace(at, 1 << 20, 1 << 20, '\0');
  return log;
}();
const LogInMemory sparse64GiB{"++ (0012) user42 Logon 3 - Node 1\r\nN+ New user\r\n",
                              {0, off_t{21} << 30, off_t{42} << 30, off_t{63} << 30},
                              off_t{64} << 30};
const std::string plusMinus = repeatedLines(
    std::string(60, '+').replace(1, 58, std::string(29, '-') + std::string(29, '+')), logBytes);

BENCHMARK_CAPTURE(scanCore, realistic, realistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, emptyLines, emptyLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, longLines, longLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, plusAndMinus, plusMinus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, nulInEveryLine, nulInEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, nulBytes, nulBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, lfLineEnds, lfLineEnds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, realisticWithNulRuns, realisticWithNulRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sparseScan, sparse64GiB, sparse64GiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lineReaderAlone, nulInEveryLine, nulInEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lineReaderAlone, realistic, realistic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyboard

BENCHMARK_MAIN();
