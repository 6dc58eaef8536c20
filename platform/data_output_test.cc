/*
 * Writes through real descriptors, a pipe and `/dev/full`, to check that the output arrives
 * complete however the reader lags and that a write error becomes a `Failure`.
 */
#include "platform/data_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/failure.h"

namespace tallyboard {
namespace {

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

// Many times what a pipe holds, into a pipe made non-blocking by someone
// who shares it: every byte arrives, in order, however the reader lags.
TEST(FdDataOutput, WaitsForTheReaderAndLosesNoByte) {
  for (bool nonBlocking : {false, true}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    if (nonBlocking) ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string text;
    // Counted lines rather than one repeated letter, so that lost or reordered bytes show.
    for (int i = 0; text.size() < (1 << 20); ++i) text += std::to_string(i) + "\n";
    std::string received;
    // Reads while the write runs: the text is larger than the pipe, so a write with nobody reading
    // would wait for ever.
    std::thread reader([&] { received = readAll(ends[0]); });
    FdDataOutput(ends[1], "the pipe").write(text);
    ::close(ends[1]);
    // `readAll` returns at end of file, which comes once the write end is closed, so the join must
    // follow that close.
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received.size(), text.size()) << nonBlocking;
    EXPECT_TRUE(received == text) << nonBlocking;
  }
}

TEST(FdDataOutput, AFullDiskOrAReaderGoneIsAFailureNamingTheOutput) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  try {
    FdDataOutput(full, "standard output").write("counts\n");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Cannot write to standard output: No space left on device.");
  }
  ::close(full);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // By default SIGPIPE would end the process before the write could return EPIPE.
  auto* previous = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_THROW(FdDataOutput(ends[1], "the pipe").write("counts\n"), Failure);
  ::signal(SIGPIPE, previous);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tallyboard
