#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/data_output.h"
#include "platform/date_text.h"
#include "platform/file_system.h"
#include "platform/job_control.h"
#include "platform/ticker.h"

namespace tallyboard::testing {

// A fresh directory that is the working directory while it lives.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// Names in `directory` that look like unfinished temporary files.
std::vector<std::string> leftoverTemporaries(const std::filesystem::path& directory);

class FakeClock : public Clock {
 public:
  explicit FakeClock(CalendarDate date) : reading_{date} {}
  FakeClock(CalendarDate date, int hour, int minute, int second, int secondsEastOfUtc)
      : reading_{date, hour, minute, second, secondsEastOfUtc} {}
  ClockReading now() override {
    ++readings_;
    return reading_;
  }
  int readings() const { return readings_; }

 private:
  ClockReading reading_;
  int readings_ = 0;
};

// Stopped and gone on only when a test says so.
class FakeJobControl : public JobControl {
 public:
  std::uint64_t continuations() override { return continued; }
  std::int64_t stoppedNs() override { return stopped; }
  std::uint64_t continued = 0;
  std::int64_t stopped = 0;
};

class FakeTicker : public Ticker {
 public:
  std::int64_t nowNs() override { return now; }
  void sleepNs(std::int64_t ns) override { now += ns; }
  std::int64_t now = 1000000000;
};

// Keys arrive at given times on the fake ticker; waiting moves the ticker.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(FakeTicker& ticker) : ticker_(ticker) {}
  int pendingKeys() override;
  void waitForKey(std::int64_t timeoutNs) override;
  void keyAt(std::int64_t timeNs) { keyTimes_.push_back(timeNs); }
  // Someone else (a shell, while the run is stopped) reads every key typed
  // so far; the wait is broken off then, as by the SIGCONT that follows.
  void allReadAt(std::int64_t timeNs) { readTime_ = timeNs; }

 private:
  FakeTicker& ticker_;
  std::vector<std::int64_t> keyTimes_;
  std::int64_t readTime_ = -1;
};

// Takes at most `room` bytes, as a screen nobody reads would.
class StringDataOutput : public DataOutput {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

class StringSink : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    std::size_t taken = std::min(bytes.size(), room);
    text.append(bytes.substr(0, taken));
    room -= taken;
    ++writes;
    return taken == bytes.size();
  }
  bool ready() override { return room > 0; }
  std::string text;
  int writes = 0;
  std::size_t room = SIZE_MAX;
};

// Passes every call on, except that call number `failAt` (counted from 1)
// fails with an error that call would realistically give. The close of a
// descriptor opened only to look a path up (O_PATH) or of a directory is
// named "closeLookup": nothing was read or written through it. Owners may
// be chosen per entry, so that rules about users are tested as any user.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real, int failAt = 0) : real_(real), failAt_(failAt) {}
  // Runs before every call, with the call's number.
  std::function<void(int)> beforeCall;
  const std::vector<std::string>& callNames() const { return callNames_; }
  // statAt reports `owner` as the owner of the entry `path` names (a link
  // itself, not what it leads to), whoever really owns it.
  void reportOwner(const std::filesystem::path& path, uid_t owner);

  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override;
  int makeBlocking(int fd) override;
  ssize_t read(int fd, void* buffer, size_t size) override;
  off_t seek(int fd, off_t offset, int whence) override;
  ssize_t write(int fd, const void* buffer, size_t size) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int renameAt(int fromDirectoryFd, const std::string& from, int toDirectoryFd,
               const std::string& to) override;
  int unlinkAt(int directoryFd, const std::string& name) override;
  int statAt(int fd, const std::string& name, struct stat* info, int flags) override;
  int readLinkAt(int fd, const std::string& name, std::string* target) override;
  int listDirectory(int directoryFd, std::vector<std::string>* names) override;
  int currentDirectory(std::string* path) override;
  int waitForInput(int fd, int timeoutMs) override;
  int flock(int fd, int operation) override;
  int effectiveAccessAt(int directoryFd, const std::string& name, int mode) override;

 private:
  template <typename Call>
  auto pass(const char* name, int error, Call call) -> decltype(call()) {
    ++calls_;
    callNames_.emplace_back(name);
    if (beforeCall) beforeCall(calls_);
    if (calls_ == failAt_) return -error;
    return call();
  }

  int lookingUp(int flags, int fd);

  FileSystem& real_;
  int failAt_;
  std::map<std::pair<dev_t, ino_t>, uid_t> owners_;
  std::set<int> lookupFds_;
  int calls_ = 0;
  std::vector<std::string> callNames_;
};

// The calls a run makes, in order, for a test that then fails one of them:
// `run` is handed a FaultyFileSystem over `real` that fails none.
std::vector<std::string> callsOfADryRun(FileSystem& real,
                                        const std::function<void(FileSystem&)>& run);
// The number (from 1, as FaultyFileSystem counts) of the `nth` call named
// `name` among `calls`, or with a negative `nth` counted from the end;
// 0 when there are not that many.
int numberOfCall(const std::vector<std::string>& calls, const std::string& name, int nth = 1);

std::string rowText(const TextConsole& console, int row);

}  // namespace tallyboard::testing
