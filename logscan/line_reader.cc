#include "logscan/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

#include "logscan/isa.h"
#include "platform/failure.h"

namespace tallyboard {
namespace {

// 64 KiB a read: few system calls, and small enough to stay in the cache.
constexpr std::size_t bufferBytes = 1 << 16;
// A line the fast path hands out where it lies needs its CR LF in the buffer too.
static_assert(bufferBytes >= maxLineBytes + 2,
              "the longest line and its CR LF must fit the buffer");
constexpr char endOfContent = 0x1A;
constexpr int waitBeforeShowingMs = 1000 / 60;

// The index of the first NUL, LF, CR or 0x1A in bytes[0, size), or size
// when there is none; `size` a multiple of Isa::lanes.
template <typename Isa>
std::size_t firstLineByte(const char* bytes, std::size_t size) {
  const auto nul = Isa::broadcast('\0');
  const auto lineFeed = Isa::broadcast('\n');
  const auto carriageReturn = Isa::broadcast('\r');
  const auto endOfFile = Isa::broadcast(endOfContent);
  for (std::size_t i = 0; i < size; i += Isa::lanes) {
    const auto block = Isa::load(bytes + i);
    const auto found =
        Isa::either(Isa::either(Isa::equal(block, nul), Isa::equal(block, lineFeed)),
                    Isa::either(Isa::equal(block, carriageReturn), Isa::equal(block, endOfFile)));
    if (unsigned mask = Isa::mask(found))
      return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return size;
}

// The index of the first byte that is not NUL, or size; the same `size`.
template <typename Isa>
std::size_t firstNotNul(const char* bytes, std::size_t size) {
  const auto nul = Isa::broadcast('\0');
  for (std::size_t i = 0; i < size; i += Isa::lanes) {
    // A mask has no bits above the lanes: a run of ones as long as the
    // lanes is a register of NULs.
    auto nuls =
        static_cast<std::size_t>(std::countr_one(Isa::mask(Isa::equal(Isa::load(bytes + i), nul))));
    if (nuls < Isa::lanes) return i + nuls;
  }
  return size;
}

// `first` over any size: as many bytes at a time as the processor allows,
// the rest one by one.
template <typename First>
std::size_t findInAnySize(const char* bytes, std::size_t size, First first) {
  const std::size_t whole = size - size % PortableIsa::lanes;
  const std::size_t found = first(PortableIsa(), bytes, whole);
  if (found < whole) return found;
  return whole + first(ByteAtATime(), bytes + whole, size - whole);
}

std::size_t findLineByte(const char* bytes, std::size_t size) {
  return findInAnySize(bytes, size, [](auto isa, const char* from, std::size_t count) {
    return firstLineByte<decltype(isa)>(from, count);
  });
}

std::size_t countNuls(const char* bytes, std::size_t size) {
  return findInAnySize(bytes, size, [](auto isa, const char* from, std::size_t count) {
    return firstNotNul<decltype(isa)>(from, count);
  });
}

}  // namespace

LogReads readsOf(const struct stat& opened) {
  if (!S_ISREG(opened.st_mode)) return {false, true};
  return {opened.st_blocks * 512 < opened.st_size, false};
}

LogLineReader::LogLineReader(FileSystem& files, int fd, std::string shownName, LogReads reads)
    : files_(files),
      file_(files, fd),
      shownName_(std::move(shownName)),
      buffer_(std::make_unique_for_overwrite<char[]>(bufferBytes)),
      holesKnown_(reads.mayHoldHoles),
      mayWait_(reads.mayWait) {}

bool LogLineReader::refill() {
  if (progress_) waitForLog();
  // One NUL in the buffer stands for a hole passed: the line rules treat
  // it as they would the hole's run of NULs, so a hole of any size costs
  // no more than a byte.
  std::size_t standIn = 0;
  if (passHole()) buffer_[standIn++] = '\0';
  std::size_t wanted = bufferBytes - standIn;
  if (offset_ < dataEnd_) wanted = std::min(wanted, static_cast<std::size_t>(dataEnd_ - offset_));
  ssize_t count = files_.read(file_.fd(), buffer_.get() + standIn, wanted);
  if (count < 0) cannotRead(static_cast<int>(-count));
  offset_ += count;
  position_ = 0;
  filled_ = standIn + static_cast<std::size_t>(count);
  return filled_ > 0;
}

// Where the data read so far ends: moves to the next data, and says whether
// a hole lay before it. A FIFO, a file with all its blocks, or a file
// system that cannot say where its holes are, is read as it comes.
bool LogLineReader::passHole() {
  if (!holesKnown_ || offset_ < dataEnd_) return false;
  off_t data = files_.seek(file_.fd(), offset_, SEEK_DATA);
  if (data == -ESPIPE || data == -EINVAL) {
    holesKnown_ = false;
    return false;
  }
  if (data == -ENXIO) {
    // No data from here on: a hole up to the end, or the end itself.
    data = dataEnd_ = seek(0, SEEK_END);
  } else if (data < 0) {
    cannotRead(static_cast<int>(-data));
  } else {
    dataEnd_ = seek(data, SEEK_HOLE);
    seek(data, SEEK_SET);
  }
  const bool hole = data > offset_;
  offset_ = data;
  return hole;
}

off_t LogLineReader::seek(off_t offset, int whence) {
  off_t result = files_.seek(file_.fd(), offset, whence);
  if (result < 0) cannotRead(static_cast<int>(-result));
  return result;
}

void LogLineReader::cannotRead(int error) const {
  throw Failure(describeError("Cannot read log file " + shownName_, error));
}

void LogLineReader::waitForLog() {
  progress_->beforeRead();
  if (!mayWait_) return;
  // A FIFO or a network file may hold the read: show the screen as it
  // stands once a frame's time has gone by, and again after every signal,
  // such as the SIGCONT of a run taken up again after Ctrl-Z.
  int timeoutMs = waitBeforeShowingMs;
  for (int ready; (ready = files_.waitForInput(file_.fd(), timeoutMs)) <= 0; timeoutMs = -1) {
    if (ready < 0 && ready != -EINTR) return;  // the read will say what is wrong
    progress_->waitingForLog();
  }
}

bool LogLineReader::atEnd() {
  if (!ended_) ended_ = !haveByte() || buffer_[position_] == endOfContent;
  return ended_;
}

void LogLineReader::append(const char* bytes, std::size_t count) {
  if (line_.size() + count > maxLineBytes) {
    throw Failure("Log file " + shownName_ + " has a line longer than " +
                  std::to_string(maxLineBytes) + " bytes.");
  }
  line_.append(bytes, count);
}

void LogLineReader::consumeLineFeedAfterCarriageReturn() {
  if (haveByte() && buffer_[position_] == '\n') ++position_;
}

std::string_view LogLineReader::readLine() {
  // Most lines end with CR LF (or LF) inside the buffer and hold nothing
  // else to look at: those are handed out where they lie, without a copy.
  const char* start = buffer_.get() + position_;
  std::size_t length = findLineByte(start, filled_ - position_);
  std::size_t end = position_ + length;
  if (end + 1 < filled_ && length <= maxLineBytes) {
    if (std::size_t next = fastLineEnd(end)) {
      position_ = next;
      return std::string_view(start, length);
    }
  }
  line_.clear();
  return lineEnds_ == LineEnds::lineFeed ? readToLineFeed() : readToCarriageReturn();
}

// Where the next line starts when the byte at `end` (with one more in the
// buffer) begins a plain line end; 0 when the line needs the rules.
std::size_t LogLineReader::fastLineEnd(std::size_t end) {
  const char byte = buffer_[end];
  if (lineEnds_ == LineEnds::lineFeed) {
    if (byte == '\n') return end + 1;
    return byte == '\r' && buffer_[end + 1] == '\n' ? end + 2 : 0;
  }
  if (byte != '\r') return 0;
  lineEnds_ = LineEnds::carriageReturn;
  return buffer_[end + 1] == '\n' ? end + 2 : end + 1;
}

std::string_view LogLineReader::readToCarriageReturn() {
  bool afterTextLineFeed = false;
  while (haveByte()) {
    const char* run = buffer_.get() + position_;
    std::size_t length = findLineByte(run, filled_ - position_);
    if (length > 0) {
      append(run, length);
      position_ += length;
      afterTextLineFeed = false;
      continue;
    }
    char byte = buffer_[position_];
    if (byte == endOfContent) break;
    if (byte == '\0') {
      position_ += countNuls(run, filled_ - position_);
      afterTextLineFeed = false;
      continue;
    }
    ++position_;
    if (byte == '\r' && !afterTextLineFeed) {
      lineEnds_ = LineEnds::carriageReturn;
      consumeLineFeedAfterCarriageReturn();
      break;
    }
    if (byte == '\n' && lineEnds_ == LineEnds::notYetSeen) {  // the log's first line end
      startLineFeedEnds();
      break;
    }
    append(&byte, 1);
    afterTextLineFeed = byte == '\n';
  }
  return line_;
}

std::string_view LogLineReader::readToLineFeed() {
  // A CR waits for the byte after it, which tells whether it is a byte of
  // the line or the start of its line end.
  bool heldCarriageReturn = false;
  auto heldIsText = [&] {
    if (heldCarriageReturn) append("\r", 1);
    heldCarriageReturn = false;
  };
  while (haveByte()) {
    const char* run = buffer_.get() + position_;
    std::size_t length = findLineByte(run, filled_ - position_);
    if (length > 0) {
      heldIsText();
      append(run, length);
      position_ += length;
      continue;
    }
    char byte = buffer_[position_];
    if (byte == endOfContent) break;
    if (byte == '\n') {
      ++position_;
      return line_;
    }
    heldIsText();
    if (byte == '\0') {
      position_ += countNuls(run, filled_ - position_);
      continue;
    }
    ++position_;
    heldCarriageReturn = true;
  }
  heldIsText();
  return line_;
}

void LogLineReader::startLineFeedEnds() {
  lineEnds_ = LineEnds::lineFeed;
  if (progress_) progress_->note(shownName_ + " has LF line ends; read line by line");
}

void LogLineReader::close() {
  int result = file_.close();
  if (result < 0) cannotRead(-result);
}

}  // namespace tallyboard
