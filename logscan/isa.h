// The one home of the scan's SIMD code: each instruction set the byte
// comparisons are written against, behind the same few names, so that the
// block scanner and the line reader are written once for all of them.
//
// An Isa provides:
//   lanes             how many bytes one Register holds
//   Register          a vector of `lanes` bytes, or of the comparisons of them
//   load(at)          the `lanes` bytes from `at` on (any alignment)
//   broadcast(c)      a Register with every byte `c`
//   equal(bytes, cs)  per byte, all ones where the two Registers agree
//   both, either, butNot(x, y)
//                     per byte, x and y, x or y, x and not y
//   mask(found)       bit i set where byte i of `found` is all ones, as an
//                     unsigned integer of at least `lanes` bits
// (ByteAtATime, one byte wide, has a bool for the comparisons.)
//
// The file that includes this one may build it for a processor of its
// choice, with TALLYBOARD_SCAN_TARGET set to a target attribute; everything
// here has internal linkage (hence the unnamed namespace in a header), so
// no other file shares code built for a processor that may be missing.
// AVX2 is there only for the file that defines TALLYBOARD_SCAN_AVX2.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TALLYBOARD_SCAN_AVX2)
#include <immintrin.h>
#endif

#if !defined(TALLYBOARD_SCAN_TARGET)
#define TALLYBOARD_SCAN_TARGET
#endif

namespace tallyboard {
namespace {  // NOLINT(cert-dcl59-cpp)

// Plain bytes one at a time, for any processor.
struct ByteAtATime {
  static constexpr std::size_t lanes = 1;
  using Register = char;
  static char load(const char* at) { return *at; }
  static char broadcast(char c) { return c; }
  static bool equal(char byte, char c) { return byte == c; }
  static bool both(bool x, bool y) { return x && y; }
  static bool either(bool x, bool y) { return x || y; }
  static bool butNot(bool x, bool y) { return x && !y; }
  static unsigned mask(bool found) { return found; }
};

#if defined(__SSE2__)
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
#endif

#if defined(TALLYBOARD_SCAN_AVX2)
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
#endif

// What every x86-64 processor has, or byte at a time elsewhere and in the
// build that tests that one (TALLYBOARD_SCAN_BYTE_AT_A_TIME).
#if defined(__SSE2__) && !defined(TALLYBOARD_SCAN_BYTE_AT_A_TIME)
using PortableIsa = Sse2;
#else
using PortableIsa = ByteAtATime;
#endif

}  // namespace
}  // namespace tallyboard
