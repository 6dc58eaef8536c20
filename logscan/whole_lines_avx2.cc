// AVX2 code, used only where the processor has it. Only the functions
// marked are built for AVX2, not the whole file: the copies of inline
// library functions a file makes (string_view's, say) may be the ones the
// linker keeps for every caller, and would fault where AVX2 is missing.
#define TALLYBOARD_SCAN_TARGET __attribute__((target("avx2")))
#define TALLYBOARD_SCAN_AVX2
#include "logscan/block_scanner.h"

namespace tallyboard {

bool haveAvx2() { return __builtin_cpu_supports("avx2"); }

TALLYBOARD_SCAN_TARGET WholeLines classifyWholeLinesWithAvx2(std::string_view bytes,
                                                             UsageTallies& tallies) {
  return scanWholeLines<Avx2>(bytes, tallies);
}

}  // namespace tallyboard
