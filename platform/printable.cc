/*
 * Makes text fit for a terminal byte by byte, so its length never changes.
 */
#include "platform/printable.h"

namespace tallyboard {

std::string printableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, 0xC4 would otherwise compare as -60.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = '?';
  }
  return shown;
}

}  // namespace tallyboard
