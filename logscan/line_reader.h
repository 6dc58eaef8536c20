#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "logscan/scan_progress.h"
#include "platform/file_system.h"

namespace tallyboard {

// The longest line a log may hold, counted without its line end: a line of
// this many bytes is read, one of a byte more is a Failure.
inline constexpr std::size_t maxLineBytes = 32766;

// What a log's reads need, known from what was opened: only a file that
// takes fewer blocks than its size holds a hole worth passing, and of the
// logs a run may read only a FIFO keeps a read waiting (a regular file is
// always ready, whatever its file system).
struct LogReads {
  bool mayHoldHoles = true;
  bool mayWait = true;
};
LogReads readsOf(const struct stat& opened);

// A day's log, read forward once with one line in memory. A line ends at a
// CR (an LF right after it belongs to the line end), except a CR right
// after an LF inside the line, which is text like the LF. A log whose first
// line end is an LF with no CR before it has LF line ends: there a line
// ends at each LF, a CR right before it belongs to the line end, and any
// other CR is text. NUL bytes are dropped. The content ends at the
// physical end or the first 0x1A.
// The holes of a sparse file are passed over, not read: a hole holds only
// NULs, and the rules treat a run of them as they treat one.
class LogLineReader {
 public:
  // Takes a descriptor open at the start of the log; `shownName` is the
  // name messages give.
  LogLineReader(FileSystem& files, int fd, std::string shownName, LogReads reads = {});
  // Told before each read, and while the log keeps the reader waiting.
  void reportTo(ScanProgress& progress) { progress_ = &progress; }

  bool atEnd();
  // Valid until the next call. Call only after atEnd() returned false.
  std::string_view readLine();
  // What is read ahead and not yet taken, from the start of a line; valid
  // until the next call. skip() takes whole lines of it that end at a CR,
  // line ends included, in a log that has no LF line ends.
  std::string_view unreadBytes() const { return {buffer_.get() + position_, filled_ - position_}; }
  void skip(std::size_t bytes) {
    position_ += bytes;
    if (bytes > 0) lineEnds_ = LineEnds::carriageReturn;
  }
  // Known once the first line end has been read; told to the progress then.
  bool hasLineFeedEnds() const { return lineEnds_ == LineEnds::lineFeed; }
  void close();

 private:
  enum class LineEnds { notYetSeen, carriageReturn, lineFeed };

  std::size_t fastLineEnd(std::size_t end);
  std::string_view readToCarriageReturn();
  std::string_view readToLineFeed();
  void startLineFeedEnds();
  bool refill();  // false at the physical end
  bool passHole();
  off_t seek(off_t offset, int whence);
  [[noreturn]] void cannotRead(int error) const;
  void waitForLog();
  bool haveByte() { return position_ < filled_ || refill(); }
  void append(const char* bytes, std::size_t count);
  void consumeLineFeedAfterCarriageReturn();

  FileSystem& files_;
  FileHandle file_;
  std::string shownName_;
  // Left as it comes: only the bytes read into it are ever looked at, and
  // clearing it would cost a table of many small logs more than reading them.
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  LineEnds lineEnds_ = LineEnds::notYetSeen;
  // Where the next read starts in the file, and where the data found there
  // ends, so that a read never goes on into the next hole; no read is held
  // back by a file that cannot say where its holes are.
  bool holesKnown_ = true;
  bool mayWait_ = true;
  off_t offset_ = 0;
  off_t dataEnd_ = 0;
  std::string line_;
  ScanProgress* progress_ = nullptr;
};

}  // namespace tallyboard
