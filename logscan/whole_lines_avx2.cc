// AVX2 code, used only where the processor has it. Only the functions
// marked are built for AVX2, not the whole file: the copies of inline
// library functions a file makes (string_view's, say) may be the ones the
// linker keeps for every caller, and would fault where AVX2 is missing.
#include <immintrin.h>

#define TALLYBOARD_SCAN_TARGET __attribute__((target("avx2")))
#include "logscan/block_scanner.h"

namespace tallyboard {
namespace {

struct Avx2 {
  static constexpr std::size_t lanes = 32;
  using Register = __m256i;
  TALLYBOARD_SCAN_TARGET static __m256i load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  TALLYBOARD_SCAN_TARGET static __m256i broadcast(char c) { return _mm256_set1_epi8(c); }
  TALLYBOARD_SCAN_TARGET static __m256i equal(__m256i bytes, __m256i c) {
    return _mm256_cmpeq_epi8(bytes, c);
  }
  TALLYBOARD_SCAN_TARGET static __m256i both(__m256i x, __m256i y) {
    return _mm256_and_si256(x, y);
  }
  TALLYBOARD_SCAN_TARGET static __m256i either(__m256i x, __m256i y) {
    return _mm256_or_si256(x, y);
  }
  TALLYBOARD_SCAN_TARGET static __m256i butNot(__m256i x, __m256i y) {
    return _mm256_andnot_si256(y, x);
  }
  TALLYBOARD_SCAN_TARGET static unsigned mask(__m256i found) {
    return static_cast<unsigned>(_mm256_movemask_epi8(found));
  }
};

}  // namespace

bool haveAvx2() { return __builtin_cpu_supports("avx2"); }

TALLYBOARD_SCAN_TARGET WholeLines classifyWholeLinesWithAvx2(std::string_view bytes,
                                                             UsageTallies& tallies) {
  return scanWholeLines<Avx2>(bytes, tallies);
}

}  // namespace tallyboard
