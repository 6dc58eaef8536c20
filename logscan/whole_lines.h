#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tally/usage_tallies.h"

namespace tallyboard {

struct WholeLines {
  std::size_t bytes = 0;  // the whole lines taken, line ends included
  std::uint64_t lines = 0;
};

// Classifies, 64 bytes at a time, the whole lines at the front of `bytes`
// (which starts at the start of a line) that need none of the line rules'
// special cases: lines that end with CR, or CR LF, and hold no NUL, no
// 0x1A, no other LF and no more than maxLineBytes. It looks only at the
// whole blocks of 64 bytes from the front, and stops before the first line
// that is not such a line or does not end within them (nor a line whose CR
// is the last byte of `bytes`, as its LF may follow), leaving the rest to
// the line reader; the tallies grow exactly as classifying each of the
// lines taken would make them grow.
WholeLines classifyWholeLines(std::string_view bytes, UsageTallies& tallies);

// The builds it chooses between: one for any processor, and one for
// processors with AVX2, where the processor has it.
WholeLines classifyWholeLinesPortably(std::string_view bytes, UsageTallies& tallies);
#if defined(TALLYBOARD_HAVE_AVX2_SCAN)
bool haveAvx2();
WholeLines classifyWholeLinesWithAvx2(std::string_view bytes, UsageTallies& tallies);
#endif

}  // namespace tallyboard
