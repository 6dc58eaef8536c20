#include "console/pause.h"

#include <gtest/gtest.h>

#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using testing::FakeKeyboard;
using testing::FakeTicker;

TEST(Pause, LastsEighteenTicksFromTheFirstTickAfterItBegins) {
  for (std::int64_t start :
       {std::int64_t{0}, pcTimerTickNs - 1, 5 * pcTimerTickNs, std::int64_t{123456789012}}) {
    std::int64_t length = pauseDeadline(start) - start;
    EXPECT_GE(length, 930000000) << start;
    EXPECT_LE(length, 990000000) << start;
    EXPECT_EQ(pauseDeadline(start) % pcTimerTickNs, 0) << "ends on a tick";
  }
}

TEST(Pause, WithoutKeysWaitsUntilTheDeadline) {
  FakeTicker ticker;
  FakeKeyboard keyboard(ticker);
  std::int64_t start = ticker.now;
  pauseForKey(keyboard, ticker);
  EXPECT_EQ(ticker.now, pauseDeadline(start));
}

TEST(Pause, KeyPressedDuringThePauseEndsItAtOnce) {
  FakeTicker ticker;
  FakeKeyboard keyboard(ticker);
  std::int64_t start = ticker.now;
  keyboard.keyAt(start + 300000000);
  pauseForKey(keyboard, ticker);
  EXPECT_EQ(ticker.now, start + 300000000);
}

TEST(Pause, KeysTypedBeforeItDoNotShortenIt) {
  FakeTicker ticker;
  FakeKeyboard keyboard(ticker);
  keyboard.keyAt(ticker.now - 1);
  std::int64_t start = ticker.now;
  pauseForKey(keyboard, ticker);
  EXPECT_EQ(ticker.now, pauseDeadline(start));
}

// Stopped by Ctrl-Z, the shell read what had been typed before the pause;
// a key pressed after going on still ends it.
TEST(Pause, KeysReadByTheShellMeanwhileDoNotHoldItOpen) {
  FakeTicker ticker;
  FakeKeyboard keyboard(ticker);
  keyboard.keyAt(ticker.now - 2);
  keyboard.keyAt(ticker.now - 1);
  std::int64_t start = ticker.now;
  keyboard.allReadAt(start + 100000000);
  keyboard.keyAt(start + 200000000);
  pauseForKey(keyboard, ticker);
  EXPECT_EQ(ticker.now, start + 200000000);
}

}  // namespace
}  // namespace tallyboard
