// Built with AVX2 and POPCNT; used only where the processor has both.
#include <immintrin.h>

#include "logscan/whole_lines_scanner.inc"

namespace tallyboard {
namespace {

struct Avx2 {
  static constexpr std::size_t lanes = 32;
  static __m256i load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  using Register = __m256i;
  static __m256i spread(char c) { return _mm256_set1_epi8(c); }
  static __m256i equal(__m256i bytes, const __m256i& c) { return _mm256_cmpeq_epi8(bytes, c); }
  static __m256i both(__m256i x, __m256i y) { return _mm256_and_si256(x, y); }
  static __m256i either(__m256i x, __m256i y) { return _mm256_or_si256(x, y); }
  static __m256i butNot(__m256i x, __m256i y) { return _mm256_andnot_si256(y, x); }
  static unsigned mask(__m256i found) { return static_cast<unsigned>(_mm256_movemask_epi8(found)); }
  using Counter = __m256i;
  static void count(__m256i& counter, __m256i found) { counter = _mm256_sub_epi8(counter, found); }
  static std::uint64_t total(__m256i counter) {
    __m256i sums = _mm256_sad_epu8(counter, _mm256_setzero_si256());
    __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(pairs)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pairs, pairs)));
  }
};

}  // namespace

bool haveAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

WholeLines classifyWholeLinesWithAvx2(std::string_view bytes, UsageTallies& tallies) {
  return scanWholeLines<Avx2>(bytes, tallies);
}

}  // namespace tallyboard
