#include "logscan/whole_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "logscan/block_scanner.h"

namespace tallyboard {
namespace {

#if defined(__SSE2__) && !defined(TALLYBOARD_SCAN_BYTE_AT_A_TIME)
struct Sse2 {
  static constexpr std::size_t lanes = 16;
  using Register = __m128i;
  static __m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static __m128i broadcast(char c) { return _mm_set1_epi8(c); }
  static __m128i equal(__m128i bytes, __m128i c) { return _mm_cmpeq_epi8(bytes, c); }
  static __m128i both(__m128i x, __m128i y) { return _mm_and_si128(x, y); }
  static __m128i either(__m128i x, __m128i y) { return _mm_or_si128(x, y); }
  static __m128i butNot(__m128i x, __m128i y) { return _mm_andnot_si128(y, x); }
  static unsigned mask(__m128i found) { return static_cast<unsigned>(_mm_movemask_epi8(found)); }
};
using PortableIsa = Sse2;
#else
using PortableIsa = ByteAtATime;
#endif

}  // namespace

WholeLines classifyWholeLinesPortably(std::string_view bytes, UsageTallies& tallies) {
  return scanWholeLines<PortableIsa>(bytes, tallies);
}

WholeLines classifyWholeLines(std::string_view bytes, UsageTallies& tallies) {
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
  static const bool avx2 = haveAvx2();
  if (avx2) return classifyWholeLinesWithAvx2(bytes, tallies);
#endif
  return classifyWholeLinesPortably(bytes, tallies);
}

}  // namespace tallyboard
