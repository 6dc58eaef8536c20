// Built with AVX2 and POPCNT; used only where the processor has both.
#include <immintrin.h>

#include "logscan/whole_lines_scanner.inc"

namespace tallyboard {
namespace {

class Avx2Block {
 public:
  explicit Avx2Block(const char* bytes)
      : low_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes))),
        high_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32))) {}

  Bits where(char c) const {
    __m256i wanted = _mm256_set1_epi8(c);
    auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low_, wanted)));
    auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high_, wanted)));
    return static_cast<Bits>(low) | static_cast<Bits>(high) << 32;
  }

 private:
  __m256i low_;
  __m256i high_;
};

}  // namespace

bool haveAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

WholeLines classifyWholeLinesWithAvx2(std::string_view bytes, UsageTallies& tallies) {
  return scanWholeLines<Avx2Block>(bytes, tallies);
}

}  // namespace tallyboard
