#include "logscan/daily_log_scan.h"

#include <fcntl.h>

#include <cerrno>

#include "logscan/classify_line.h"
#include "logscan/line_reader.h"
#include "logscan/log_opening.h"
#include "logscan/whole_lines.h"
#include "platform/failure.h"

namespace tallyboard {
namespace {

// A log with one odd line tends to have many (a NUL in every line, or LF
// line ends): once the classifier declines, the reader takes this many
// lines before it is tried again, or up to the end of what was read ahead.
constexpr int linesPerReaderTurn = 4096;

void readLinesOneByOne(LogLineReader& log, UsageTallies& tallies, ScanProgress& progress) {
  // More bytes unread than before means the reader has read ahead afresh,
  // and the new bytes may be plain again.
  for (int n = 0; n < linesPerReaderTurn; ++n) {
    std::size_t unread = log.unreadBytes().size();
    if (log.atEnd()) return;
    progress.linesScanned(1);
    classifyLine(log.readLine(), tallies);
    if (log.unreadBytes().size() > unread) return;
  }
}

}  // namespace

std::string dailyLogName(const std::string& dateText) {
  return dateText.substr(0, 2) + dateText.substr(3, 2) + dateText.substr(8, 2) + ".LOG";
}

UsageTallies scanLog(LogLineReader& log, ScanProgress& progress) {
  UsageTallies tallies;
  while (!log.atEnd()) {
    // Plain lines go by the block; the reader takes each line that needs
    // its rules, or crosses the end of what it has read ahead.
    WholeLines whole = classifyWholeLines(log.unreadBytes(), tallies);
    log.skip(whole.bytes);
    progress.linesScanned(whole.lines);
    if (whole.lines == 0) readLinesOneByOne(log, tallies, progress);
  }
  return tallies;
}

Failure noLogFailure(FileSystem& files, const std::string& logs) {
  std::string directory;
  if (files.currentDirectory(&directory) < 0) directory = "the current directory";
  return Failure(noLogMessage, "no " + logs + " in " + directory + ", in any letter case");
}

std::optional<UsageTallies> scanDailyLogIfAny(FileSystem& files, const std::string& dateText,
                                              ScanProgress& progress) {
  std::string found;
  int fd = openDailyLog(files, ".", dailyLogName(dateText), found);
  if (fd == -ENOENT) return std::nullopt;
  LogLineReader log(files, fd, found);
  log.reportTo(progress);
  UsageTallies tallies = scanLog(log, progress);
  log.close();
  return tallies;
}

UsageTallies scanDailyLog(FileSystem& files, const std::string& dateText, ScanProgress& progress) {
  auto tallies = scanDailyLogIfAny(files, dateText, progress);
  if (!tallies) throw noLogFailure(files, dailyLogName(dateText));
  return *tallies;
}

}  // namespace tallyboard
