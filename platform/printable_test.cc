#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyboard {
namespace {

// The edges of what a terminal shows as it is: the space and the tilde stay,
// the bytes just outside them (a control byte, DEL, and every byte with the
// high bit set) become '?'.
TEST(PrintableText, KeepsTheSpaceToTheTildeAndMarksEveryOtherByte) {
  const std::string everyByte = [] {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes;
  }();
  std::string expected(256, '?');
  for (int byte = 0x20; byte <= 0x7E; ++byte) expected[byte] = static_cast<char>(byte);

  const std::string shown = printableText(everyByte);

  ASSERT_EQ(shown.size(), expected.size());
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(shown[byte], expected[byte]) << "byte " << byte;
}

}  // namespace
}  // namespace tallyboard
