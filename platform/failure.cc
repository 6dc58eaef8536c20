/*
 * Appends strerror's text for a positive errno, so callers negate -errno results.
 */
#include "platform/failure.h"

#include <cstring>

namespace tallyboard {

std::string describeError(const std::string& what, int errorNumber) {
  return what + ": " + std::strerror(errorNumber) + ".";
}

}  // namespace tallyboard
