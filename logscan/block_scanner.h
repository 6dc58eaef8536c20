// The block scanner behind classifyWholeLines, built once for each kind of
// processor by the file that includes it.
//
// A block of 64 bytes becomes bit masks, bit i for byte i: `ends` has a bit
// for every CR, and a word's `hits` one where each copy of the word ends.
// Adding the hits to the bits that are not line ends carries every hit up
// through the rest of its line, and the carry stops at the line's CR, which
// it sets; a second hit in the same line adds nothing more. So the CRs set
// in the sum are the lines that hold the word, each counted once. Drawn
// with bit 0 on the left, so that carries run to the right:
//
//   byte        N  +  _  x  CR LF x  x  CR LF N  +  N  +  CR x
//   ends        .  .  .  .  1  .  .  .  1  .  .  .  .  .  1  .
//   hits "N+"   .  1  .  .  .  .  .  .  .  .  .  1  .  1  .  .
//   ~ends       1  1  1  1  .  1  1  1  .  1  1  1  1  1  .  1
//   sum         1  .  .  .  1  1  1  1  .  1  1  .  .  1  1  1
//   sum & ends  .  .  .  .  1  .  .  .  .  .  .  .  .  .  1  .   two lines hold "N+"
//
// A hit in the line still open at the end of the block carries out of the
// top bit, and goes into the next block's sum as its carry in.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "logscan/line_reader.h"
#include "logscan/marker_table.h"
#include "logscan/whole_lines.h"

// The file that includes this one may build all of it for a processor
// of its choice, with TALLYBOARD_SCAN_TARGET set to a target attribute:
// everything here has internal linkage, so no other file shares its code.
#if !defined(TALLYBOARD_SCAN_TARGET)
#define TALLYBOARD_SCAN_TARGET
#endif

namespace tallyboard {
namespace {

constexpr std::size_t blockBytes = 64;
using Bits = std::uint64_t;

// The words looked for in every block: each marker, then each word that
// shuts a line out of a marker's tally; and for each marker, which word
// that is, or noWord.
constexpr std::size_t blockWordCount = [] {
  std::size_t count = markerTable.size();
  for (const Marker& marker : markerTable) count += !marker.unlessLineHolds.empty();
  return count;
}();
constexpr std::size_t noWord = blockWordCount;
struct BlockWords {
  std::array<std::string_view, blockWordCount> text{};
  std::array<std::size_t, markerTable.size()> shutOutBy{};
};
constexpr BlockWords blockWords = [] {
  BlockWords words;
  std::size_t next = markerTable.size();
  for (std::size_t m = 0; m < markerTable.size(); ++m) {
    words.text[m] = markerTable[m].text;
    bool shutOut = !markerTable[m].unlessLineHolds.empty();
    words.shutOutBy[m] = shutOut ? next : noWord;
    if (shutOut) words.text[next++] = markerTable[m].unlessLineHolds;
  }
  return words;
}();
// Compared in place: a word's bytes, up to this many. A longer word's hits
// are only candidates, checked against the whole word.
constexpr std::size_t comparedBytes = 3;

struct BlockBits {
  Bits ends = 0;
  Bits unplain = 0;  // NUL, 0x1A, and an LF not right after a CR
  Bits hits[blockWordCount] = {};
};

// Every byte compared against, filling a register: made once a scan, as
// the registers cannot hold them all and rebuilding them costs more than
// reading them. Only those bytes are made.
template <typename Vector>
class Spread {
 public:
  TALLYBOARD_SCAN_TARGET Spread() {
    for (char c : {'\r', '\n', '\0', '\x1A'}) spreadOut(c);
    for (std::string_view word : blockWords.text) {
      for (char c : word.substr(0, comparedBytes)) spreadOut(c);
    }
  }
  TALLYBOARD_SCAN_TARGET const typename Vector::Register& operator[](char c) const {
    return byte_[static_cast<unsigned char>(c) & 127];
  }

 private:
  TALLYBOARD_SCAN_TARGET void spreadOut(char c) {
    byte_[static_cast<unsigned char>(c) & 127] = Vector::spread(c);
  }

  typename Vector::Register byte_[128];
};

// Where word `w` ends, from the bytes at each place and the ones before; a
// longer word is only a candidate where its first bytes end.
template <typename Vector, std::size_t w>
TALLYBOARD_SCAN_TARGET auto wordEnds(const typename Vector::Register (&shifted)[comparedBytes],
                                     const Spread<Vector>& spread) {
  constexpr std::string_view word = blockWords.text[w].substr(0, comparedBytes);
  auto found = Vector::equal(shifted[0], spread[word.back()]);
  if constexpr (word.size() >= 2)
    found = Vector::both(found, Vector::equal(shifted[1], spread[word[word.size() - 2]]));
  if constexpr (word.size() >= 3)
    found = Vector::both(found, Vector::equal(shifted[2], spread[word[word.size() - 3]]));
  return found;
}

// The two bytes before `block` must be readable.
template <typename Vector, std::size_t... w>
TALLYBOARD_SCAN_TARGET BlockBits blockBits(const char* block, const Spread<Vector>& spread,
                                           std::index_sequence<w...>) {
  BlockBits bits;
  for (std::size_t part = 0; part < blockBytes; part += Vector::lanes) {
    const char* at = block + part;
    typename Vector::Register shifted[comparedBytes] = {Vector::load(at), Vector::load(at - 1),
                                                        Vector::load(at - 2)};
    auto put = [&](Bits& into, auto found) TALLYBOARD_SCAN_TARGET {
      into |= static_cast<Bits>(Vector::mask(found)) << part;
    };
    auto is = [&](char c) TALLYBOARD_SCAN_TARGET { return Vector::equal(shifted[0], spread[c]); };
    put(bits.ends, is('\r'));
    auto lineFeedInText = Vector::butNot(is('\n'), Vector::equal(shifted[1], spread['\r']));
    put(bits.unplain, Vector::either(Vector::either(is('\0'), is('\x1A')), lineFeedInText));
    (put(bits.hits[w], wordEnds<Vector, w>(shifted, spread)), ...);
  }
  return bits;
}

// hits + notEnds + carry, the carry out of the top left in `carry`.
TALLYBOARD_SCAN_TARGET Bits carryToLineEnds(Bits hits, Bits notEnds, bool& carry) {
  Bits sum = hits + notEnds;
  bool carried = sum < hits;
  Bits total = sum + carry;
  carry = carried || total < sum;
  return total;
}

TALLYBOARD_SCAN_TARGET std::uint64_t popcount(Bits bits) {
  return static_cast<std::uint64_t>(std::popcount(bits));
}

// Plain bytes one at a time, for any processor.
struct ByteAtATime {
  static constexpr std::size_t lanes = 1;
  using Register = char;
  static char load(const char* at) { return *at; }
  static char spread(char c) { return c; }
  static bool equal(char byte, char c) { return byte == c; }
  static bool both(bool x, bool y) { return x && y; }
  static bool either(bool x, bool y) { return x || y; }
  static bool butNot(bool x, bool y) { return x && !y; }
  static unsigned mask(bool found) { return found; }
};

// What the blocks so far add up to, and what the line still open holds.
struct Counted {
  bool openLineHolds[blockWordCount] = {};
  std::uint64_t lines[markerTable.size()] = {};
  std::size_t takenBytes = 0;
  std::uint64_t takenLines = 0;
};

template <typename Vector>
class BlockScanner {
 public:
  TALLYBOARD_SCAN_TARGET explicit BlockScanner(std::string_view bytes) : bytes_(bytes) {}

  TALLYBOARD_SCAN_TARGET WholeLines run(UsageTallies& tallies) {
    // The bytes before the first block end the line before it: as good as none.
    std::copy_n(bytes_.begin(), std::min(blockBytes, bytes_.size()), firstBlock_ + 2);
    Counted counted;
    for (std::size_t start = 0; start + blockBytes <= bytes_.size(); start += blockBytes) {
      BlockBits bits = blockBits<Vector>(start == 0 ? firstBlock_ + 2 : bytes_.data() + start,
                                         spread_, std::make_index_sequence<blockWordCount>());
      Bits ends = endsOfLinesToTake(bits, start, counted.takenBytes);
      countLines(bits, ends, start, counted, std::make_index_sequence<blockWordCount>());
      if (bits.unplain != 0 || ends != bits.ends) break;
    }
    for (std::size_t m = 0; m < markerTable.size(); ++m) {
      std::int16_t& tally = tallies.*markerTable[m].tally;
      // Counting one at a time stops at the top; so does adding them all at once.
      tally = static_cast<std::int16_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(tally) + counted.lines[m], maxTally));
    }
    return {counted.takenBytes, counted.takenLines};
  }

 private:
  // Only the lines before the first unplain byte, and none that is too long
  // nor whose CR is the last byte, as its LF may be yet to come: the reader
  // deals with those.
  TALLYBOARD_SCAN_TARGET Bits endsOfLinesToTake(const BlockBits& bits, std::size_t start,
                                                std::size_t taken) const {
    Bits ends = bits.ends;
    if (bits.unplain != 0) ends &= (bits.unplain & -bits.unplain) - 1;
    if (start + blockBytes == bytes_.size()) ends &= ~(Bits{1} << 63);
    // Lines that end after the first end in a block are shorter than the block.
    if (ends != 0 &&
        start + static_cast<std::size_t>(std::countr_zero(ends)) - taken > maxLineBytes)
      return 0;
    return ends;
  }

  template <std::size_t... w>
  TALLYBOARD_SCAN_TARGET void countLines(const BlockBits& bits, Bits ends, std::size_t start,
                                         Counted& counted, std::index_sequence<w...>) {
    const Bits held[blockWordCount] = {
        linesHolding<w>(bits.hits[w], ends, start, counted.openLineHolds[w])...};
    countMarkers(held, counted, std::make_index_sequence<markerTable.size()>());
    if (ends == 0) return;
    std::size_t lastEnd = start + 63 - static_cast<std::size_t>(std::countl_zero(ends));
    counted.takenBytes = lastEnd + 1 + (bytes_[lastEnd + 1] == '\n');
    counted.takenLines += popcount(ends);
  }

  // The line ends of the lines that hold word `w`.
  template <std::size_t w>
  TALLYBOARD_SCAN_TARGET Bits linesHolding(Bits hits, Bits ends, std::size_t start,
                                           bool& openLineHolds) {
    if constexpr (blockWords.text[w].size() > comparedBytes)
      hits = wholeWordsAmong(hits, blockWords.text[w], start);
    return carryToLineEnds(hits, ~ends, openLineHolds) & ends;
  }

  template <std::size_t... m>
  TALLYBOARD_SCAN_TARGET static void countMarkers(const Bits (&held)[blockWordCount],
                                                  Counted& counted, std::index_sequence<m...>) {
    auto linesOf = [&](auto marker) TALLYBOARD_SCAN_TARGET {
      constexpr std::size_t shutOut = blockWords.shutOutBy[marker];
      if constexpr (shutOut == noWord)
        return held[marker];
      else
        return held[marker] & ~held[shutOut];
    };
    ((counted.lines[m] += popcount(linesOf(std::integral_constant<std::size_t, m>()))), ...);
  }

  // Candidates end where the word's first bytes end; keep those where the
  // whole word begins.
  TALLYBOARD_SCAN_TARGET Bits wholeWordsAmong(Bits candidates, std::string_view word,
                                              std::size_t start) const {
    Bits found = 0;
    for (; candidates != 0; candidates &= candidates - 1) {
      std::size_t first =
          start + static_cast<std::size_t>(std::countr_zero(candidates)) + 1 - comparedBytes;
      if (bytes_.substr(first, word.size()) == word) found |= candidates & -candidates;
    }
    return found;
  }

  std::string_view bytes_;
  Spread<Vector> spread_;
  char firstBlock_[2 + blockBytes] = {};
};

template <typename Vector>
TALLYBOARD_SCAN_TARGET WholeLines scanWholeLines(std::string_view bytes, UsageTallies& tallies) {
  return BlockScanner<Vector>(bytes).run(tallies);
}

}  // namespace
}  // namespace tallyboard
