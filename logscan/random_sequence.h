#pragma once

#include <cstdint>

namespace tallyboard {

// A 24-bit linear congruential generator that starts from the same state in
// every run, so every run paints the same banners.
class RandomSequence {
 public:
  static constexpr std::uint32_t initialState = 0x050000;
  static constexpr std::uint32_t multiplier = 0xFD43FD;
  static constexpr std::uint32_t increment = 0xC39EC3;
  static constexpr std::uint32_t stateMask = 0xFFFFFF;

  explicit RandomSequence(std::uint32_t state = initialState) : state_(state & stateMask) {}

  // floor(state * limit / 2^24), formed exactly in integers.
  static int scaled(std::uint32_t state, int limit) {
    return static_cast<int>(
        (static_cast<std::uint64_t>(state) * static_cast<std::uint64_t>(limit)) >> 24);
  }
  std::uint32_t state() const { return state_; }

  std::uint32_t step() {
    state_ = (state_ * multiplier + increment) & stateMask;
    return state_;
  }
  // As many steps at once, by composing the step with itself.
  void skip(std::uint64_t steps) {
    std::uint32_t timesA = 1, plusA = 0;  // the steps taken so far: x -> timesA x + plusA
    std::uint32_t timesB = multiplier, plusB = increment;  // 2^k steps
    for (; steps != 0; steps >>= 1) {
      if (steps & 1) {
        timesA = timesA * timesB & stateMask;
        plusA = (plusA * timesB + plusB) & stateMask;
      }
      plusB = (plusB * timesB + plusB) & stateMask;
      timesB = timesB * timesB & stateMask;
    }
    state_ = (state_ * timesA + plusA) & stateMask;
  }
  // Undoes one step: the multiplier is odd, so it has an inverse mod 2^24.
  void stepBack() { state_ = ((state_ - increment) * inverseMultiplier) & stateMask; }

 private:
  static constexpr std::uint32_t inverseMultiplier = [] {
    std::uint32_t inverse = multiplier;  // right in 3 bits; each round doubles that
    for (int round = 0; round < 5; ++round) inverse *= 2 - multiplier * inverse;
    return inverse & stateMask;
  }();
  static_assert((multiplier * inverseMultiplier & stateMask) == 1);

  std::uint32_t state_;
};

}  // namespace tallyboard
