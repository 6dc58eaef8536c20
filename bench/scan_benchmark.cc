// The scan's core, line reader, classifier and banner, with the screen
// painted by frames to a sink that drops everything.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "bench/bbs_log.h"
#include "console/frame_painter.h"
#include "logscan/daily_log_scan.h"
#include "logscan/line_reader.h"

namespace tallyboard {
namespace {

class NullSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

std::string repeatedLines(const std::string& line, std::size_t bytes) {
  std::string log;
  while (log.size() < bytes) log += line + "\r\n";
  return log;
}

constexpr std::size_t logBytes = 16 << 20;

void scanCore(benchmark::State& state, const std::string& log) {
  int fd = ::memfd_create("log", 0);
  if (::write(fd, log.data(), log.size()) != static_cast<ssize_t>(log.size())) state.SkipWithError("memfd");
  PosixFileSystem files;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    NullSink sink;
    SteadyTicker ticker;
    FramePainter painter(sink, ticker);
    TextConsole console(&painter);
    RandomSequence sequence;
    ProgressBanner banner(console, sequence);
    LogLineReader reader(files, ::dup(fd), "BENCH.LOG");
    benchmark::DoNotOptimize(scanLog(reader, banner));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
  ::close(fd);
}

const std::string realistic = bench::makeBbsLog(logBytes);
const std::string emptyLines = repeatedLines("", logBytes);
const std::string longLines = repeatedLines(std::string(30000, 'x'), logBytes);
const std::string plusMinus = repeatedLines(std::string(60, '+').replace(1, 58, std::string(29, '-') + std::string(29, '+')), logBytes);

BENCHMARK_CAPTURE(scanCore, realistic, realistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, emptyLines, emptyLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, longLines, longLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanCore, plusAndMinus, plusMinus)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyboard

BENCHMARK_MAIN();
