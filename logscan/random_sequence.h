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

  // The new state / 2^24.
  double nextValue() { return step() / 16777216.0; }
  // floor(new state * limit / 2^24), formed exactly in integers.
  int nextBelow(int limit) {
    return static_cast<int>((static_cast<std::uint64_t>(step()) * static_cast<std::uint64_t>(limit)) >> 24);
  }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t step() {
    state_ = (state_ * multiplier + increment) & stateMask;
    return state_;
  }

  std::uint32_t state_;
};

}  // namespace tallyboard
