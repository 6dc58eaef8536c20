#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tallyboard {

enum class ChartVariant { colour, plain };

// One bulletin line: the colour variant gets the colour prefixes, the
// plain one the same text without them, so the two differ by nothing else.
class LineMaker {
 public:
  explicit LineMaker(ChartVariant variant) : colour_(variant == ChartVariant::colour) {}

  LineMaker& prefix(std::string_view colourPrefix) {
    if (colour_) line_ += colourPrefix;
    return *this;
  }
  LineMaker& text(std::string_view text) {
    line_ += text;
    return *this;
  }
  std::string take() { return std::move(line_); }

 private:
  bool colour_;
  std::string line_;
};

}  // namespace tallyboard
