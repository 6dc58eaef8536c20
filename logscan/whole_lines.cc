/*
 * Instantiates the block scanner for any processor and picks between that and the AVX2 build at
 * run time.
 */
#include "logscan/whole_lines.h"

#include "logscan/block_scanner.h"

namespace tallyboard {

WholeLines classifyWholeLinesPortably(std::string_view bytes, UsageTallies& tallies) {
  return scanWholeLines<PortableIsa>(bytes, tallies);
}

WholeLines classifyWholeLines(std::string_view bytes, UsageTallies& tallies) {
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
  // Static, so the processor is asked on the first call only.
  static const bool avx2 = haveAvx2();
  if (avx2) return classifyWholeLinesWithAvx2(bytes, tallies);
#endif
  return classifyWholeLinesPortably(bytes, tallies);
}

}  // namespace tallyboard
