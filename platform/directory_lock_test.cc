/*
 * Runs DirectoryLock on a scratch directory with real flock calls and a FakeTicker for time. In
 * the wait cases a second holder may have the lock first, and a hook on the file calls lets it go
 * once the ticker has moved far enough. The outcome, the time waited and the notes are then held
 * against the case's row. The last test makes the lock call itself fail.
 */
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>

#include "platform/failure.h"
#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using testing::FakeTicker;
using testing::FaultyFileSystem;
using testing::ScratchDirectory;

constexpr std::int64_t secondNs = 1000000000;

// Another run's lock: a description of the directory of its own, really
// locked, let go once the waiter's clock has passed `heldNs`.
struct OtherRun {
  // flock ties a lock to the open file description, so this separate open conflicts with the
  // waiter's even within one process.
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  OtherRun() { EXPECT_EQ(::flock(fd, LOCK_EX), 0); }
  ~OtherRun() { ::close(fd); }
  void letGo() {
    ::close(fd);
    // The hook can call letGo again and the destructor closes once more; on -1 those calls merely
    // fail, while the old number might by then belong to another file.
    fd = -1;
  }
};

struct LockCase {
  const char* name;
  std::optional<std::int64_t> heldNs;  // none: not held at all
  std::int64_t waitedAtLeastNs;
  int notes;  // how often the waiter heard how long it had waited
  const char* failure;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class DirectoryLockWait : public ::testing::TestWithParam<LockCase> {};

TEST_P(DirectoryLockWait, EndsWithTheHoldersLockOrAtTheLimit) {
  const LockCase& c = GetParam();
  ScratchDirectory scratch;
  std::optional<OtherRun> other;
  if (c.heldNs) other.emplace();
  PosixFileSystem real;
  FaultyFileSystem files(real);
  FakeTicker ticker;
  const std::int64_t start = ticker.now;
  files.beforeCall = [&](int) {
    if (other && c.heldNs && ticker.now - start >= *c.heldNs) other->letGo();
  };
  int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<std::int64_t> notes;
  std::string failure;
  std::int64_t waited = -1;
  try {
    DirectoryLock lock(files, directory, "gfiles", ticker,
                       [&](std::int64_t waitedNs) { notes.push_back(waitedNs); });
    waited = lock.waitedNs();
    // This needs an open of its own: flock on the lock's own description would succeed and prove
    // nothing.
    int another = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_NE(::flock(another, LOCK_EX | LOCK_NB), 0) << "not held";
    ::close(another);
  } catch (const Failure& caught) {
    failure = caught.what();
  }
  ::close(directory);
  EXPECT_EQ(failure, c.failure);
  EXPECT_EQ(static_cast<int>(notes.size()), c.notes);
  // Note n must fall in second n + 1: a hold of 2.5 s gives one note in second 1 and one in second
  // 2.
  for (std::size_t n = 0; n < notes.size(); ++n)
    EXPECT_EQ(notes[n] / secondNs, static_cast<std::int64_t>(n) + 1) << "once a second";
  if (failure.empty()) {
    EXPECT_GE(waited, c.waitedAtLeastNs);
    // Tries come a twentieth of a second apart, so a lock let go at 2.5 s is taken before 2.6 s.
    EXPECT_LT(waited, c.waitedAtLeastNs + secondNs / 10) << "taken soon after it was let go";
  } else {
    EXPECT_GE(ticker.now - start, lockWaitLimitNs);
    EXPECT_LT(ticker.now - start, lockWaitLimitNs + secondNs);
  }
}

// The limit is tested before a note is sent, so second 60 brings the failure and a full wait has
// 59 notes, as many as one of 59.5 s.
INSTANTIATE_TEST_SUITE_P(
    DirectoryLock, DirectoryLockWait,
    ::testing::Values(LockCase{"free", std::nullopt, 0, 0, ""},
                      LockCase{"heldBriefly", secondNs / 2, secondNs / 2, 0, ""},
                      LockCase{"heldForTwoSecondsAndAHalf", secondNs * 5 / 2, secondNs * 5 / 2, 2,
                               ""},
                      LockCase{"heldJustUnderTheLimit", lockWaitLimitNs - secondNs / 2,
                               lockWaitLimitNs - secondNs / 2, 59, ""},
                      LockCase{"heldForEver", INT64_MAX, 0, 59,
                               "Another run has held the bulletins in gfiles for 60 s."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryLock, AFailedLockSaysWhy) {
  ScratchDirectory scratch;
  PosixFileSystem real;
  FaultyFileSystem files(real, 1);
  FakeTicker ticker;
  int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  try {
    DirectoryLock lock(files, directory, "gfiles", ticker, [](std::int64_t) {});
    ADD_FAILURE() << "locked";
  } catch (const Failure& failure) {
    // The reason is strerror's text for ENOLCK, so it depends on the C library's wording.
    EXPECT_STREQ(failure.what(), "Cannot lock directory gfiles: No locks available.");
  }
  ::close(directory);
}

}  // namespace
}  // namespace tallyboard
