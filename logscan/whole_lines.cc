#include "logscan/whole_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "logscan/whole_lines_scanner.inc"

namespace tallyboard {
namespace {

// One block of 64 bytes, compared 16 at a time where SSE2 is there.
class PortableBlock {
 public:
  explicit PortableBlock(const char* bytes) {
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) parts_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
#else
    bytes_ = bytes;
#endif
  }

  // Bit i set where byte i is c.
  Bits where(char c) const {
#if defined(__SSE2__)
    __m128i wanted = _mm_set1_epi8(c);
    auto part = [&](int i) {
      return static_cast<Bits>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(parts_[i], wanted))));
    };
    return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
    Bits mask = 0;
    for (std::size_t i = 0; i < blockBytes; ++i) mask |= static_cast<Bits>(bytes_[i] == c) << i;
    return mask;
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i parts_[4];
#else
  const char* bytes_;
#endif
};

}  // namespace

WholeLines classifyWholeLinesPortably(std::string_view bytes, UsageTallies& tallies) {
  return scanWholeLines<PortableBlock>(bytes, tallies);
}

WholeLines classifyWholeLines(std::string_view bytes, UsageTallies& tallies) {
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
  static const bool avx2 = haveAvx2();
  if (avx2) return classifyWholeLinesWithAvx2(bytes, tallies);
#endif
  return classifyWholeLinesPortably(bytes, tallies);
}

}  // namespace tallyboard
