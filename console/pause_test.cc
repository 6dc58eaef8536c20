#include "console/pause.h"

#include <gtest/gtest.h>

#include <vector>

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

// Times are offsets from the start of the pause; kEnd stands for its deadline.
constexpr std::int64_t kEnd = -1;

struct PauseCase {
  const char* name;
  std::vector<std::int64_t> keys;  // when keys are pressed
  std::int64_t allReadAt;  // when the shell, while the run was stopped, read them all; kEnd: never
  std::int64_t endsAt;
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class PauseEnds : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseEnds, WhenItsCaseSays) {
  const PauseCase& c = GetParam();
  FakeTicker ticker;
  FakeKeyboard keyboard(ticker);
  std::int64_t start = ticker.now;
  for (std::int64_t key : c.keys) keyboard.keyAt(start + key);
  if (c.allReadAt != kEnd) keyboard.allReadAt(start + c.allReadAt);
  pauseForKey(keyboard, ticker);
  EXPECT_EQ(ticker.now, c.endsAt == kEnd ? pauseDeadline(start) : start + c.endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Pause, PauseEnds,
    ::testing::Values(PauseCase{"withoutKeysAtTheDeadline", {}, kEnd, kEnd},
                      PauseCase{"atOnceByAKeyPressedDuringIt", {300000000}, kEnd, 300000000},
                      PauseCase{"notSoonerForKeysTypedBeforeIt", {-1}, kEnd, kEnd},
                      // Stopped by Ctrl-Z, the shell read what had been typed
                      // before; a key pressed after going on still ends it.
                      PauseCase{"byAKeyAfterTheShellReadTheEarlierOnes",
                                {-2, -1, 200000000},
                                100000000,
                                200000000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyboard
