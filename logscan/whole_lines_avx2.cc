// Built with AVX2; used only where the processor has it.
#include <immintrin.h>

#include "logscan/block_scanner.h"

namespace tallyboard {
namespace {

struct Avx2 {
  static constexpr std::size_t lanes = 32;
  using Register = __m256i;
  static __m256i load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static __m256i spread(char c) { return _mm256_set1_epi8(c); }
  static __m256i equal(__m256i bytes, __m256i c) { return _mm256_cmpeq_epi8(bytes, c); }
  static __m256i both(__m256i x, __m256i y) { return _mm256_and_si256(x, y); }
  static __m256i either(__m256i x, __m256i y) { return _mm256_or_si256(x, y); }
  static __m256i butNot(__m256i x, __m256i y) { return _mm256_andnot_si256(y, x); }
  static unsigned mask(__m256i found) { return static_cast<unsigned>(_mm256_movemask_epi8(found)); }
};

}  // namespace

bool haveAvx2() { return __builtin_cpu_supports("avx2"); }

WholeLines classifyWholeLinesWithAvx2(std::string_view bytes, UsageTallies& tallies) {
  return scanWholeLines<Avx2>(bytes, tallies);
}

}  // namespace tallyboard
