// The block scanner behind classifyWholeLines, built once for each kind of
// processor by the file that includes it. It turns 64 bytes at a time into
// 64-bit masks, bit i for byte i, and counts lines with a few additions.
//
// 1. Hits. Each word is compared where it ends: the bytes of the block are
//    loaded at offsets 0, -1 and -2 (bytesBack[0..2]), and a word "N+" has
//    a hit at i when bytesBack[0] is "+" and bytesBack[1] is "N" there. A
//    longer word is compared by its first three bytes this way (its prefix
//    hits), and each prefix hit is then checked against the whole word.
//
//   byte           x  N  +  CR
//   bytesBack[0]   x  N  +  CR     compared with "+"
//   bytesBack[1]   ?  x  N  +      compared with "N"
//   hits "N+"      .  .  1  .
//
// 2. Carry to the line end. `carriageReturns` has a bit for every CR.
//    Adding the hits to the bits that are not CRs carries every hit up
//    through the rest of its line, and the carry stops at the line's CR,
//    which it sets; a second hit in the same line adds nothing more. So the
//    CRs set in the sum are the lines that hold the word, each totals once.
//    Drawn with bit 0 on the left, so that carries run to the right:
//
//   byte             N  +  _  x  CR LF x  x  CR LF N  +  N  +  CR x
//   carriageReturns  .  .  .  .  1  .  .  .  1  .  .  .  .  .  1  .
//   hits "N+"        .  1  .  .  .  .  .  .  .  .  .  1  .  1  .  .
//   ~carriageReturns 1  1  1  1  .  1  1  1  .  1  1  1  1  1  .  1
//   sum              1  .  .  .  1  1  1  1  .  1  1  .  .  1  1  1
//   sum & CRs        .  .  .  .  1  .  .  .  .  .  .  .  .  .  1  .   two lines hold "N+"
//
//    A hit in the line still open at the end of the block carries out of the
//    top bit, and goes into the next block's sum as its carry in.
//
// 3. Shut-out words. A download is a line with "D-" and without "QWK": the
//    lines with the marker, and not the lines with the word, an and-not of
//    the two line masks.
//
//   line ends with "D-"    1  .  1  1
//   line ends with "QWK"   .  .  1  .
//   downloads              1  .  .  1      "D-" & ~"QWK"
//
// 4. The lines the block takes. `readerBytes` marks what only the line
//    reader handles (NUL, 0x1A, an LF not right after a CR). The block takes
//    the lines whose CRs come before the first such byte, and not a CR in
//    the block's last byte (its LF may be in the next read): those CRs are
//    `takenEnds`, and only they count in step 2. At the first block that
//    takes fewer than all of its lines the scan stops, and the reader goes on.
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
// everything here has internal linkage, so no other file shares its code
// (hence the unnamed namespace in a header).
#if !defined(TALLYBOARD_SCAN_TARGET)
#define TALLYBOARD_SCAN_TARGET
#endif

namespace tallyboard {
namespace {  // NOLINT(cert-dcl59-cpp)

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
// Compared in place: a word's bytes, up to this many, each a load of the
// block at one more byte back. Three cover every marker but " Hung up" and
// keep the loads few; a longer word's hits are only candidates, checked
// against the whole word.
constexpr std::size_t comparedBytes = 3;

struct BlockBits {
  Bits carriageReturns = 0;
  Bits readerBytes = 0;  // NUL, 0x1A, and an LF not right after a CR
  Bits hits[blockWordCount] = {};
};

// Every byte compared against, filling a register: made once a scan, as
// the registers cannot hold them all and rebuilding them costs more than
// reading them. Only those bytes are made.
template <typename Isa>
class ByteRegisters {
 public:
  TALLYBOARD_SCAN_TARGET ByteRegisters() {
    for (char c : {'\r', '\n', '\0', '\x1A'}) fillRegister(c);
    for (std::string_view word : blockWords.text) {
      for (char c : word.substr(0, comparedBytes)) fillRegister(c);
    }
  }
  TALLYBOARD_SCAN_TARGET const typename Isa::Register& operator[](char c) const {
    return byte_[static_cast<unsigned char>(c) & 127];
  }

 private:
  TALLYBOARD_SCAN_TARGET void fillRegister(char c) {
    byte_[static_cast<unsigned char>(c) & 127] = Isa::broadcast(c);
  }

  typename Isa::Register byte_[128];
};

// Where word `w` ends, from the bytes at each place and the ones before;
// for a longer word, where its first comparedBytes bytes end.
template <typename Isa, std::size_t w>
TALLYBOARD_SCAN_TARGET auto wordPrefixEnds(const typename Isa::Register (&bytesBack)[comparedBytes],
                                           const ByteRegisters<Isa>& registers) {
  static_assert(comparedBytes == 3, "compares the byte itself and the two before it");
  constexpr std::string_view word = blockWords.text[w].substr(0, comparedBytes);
  auto found = Isa::equal(bytesBack[0], registers[word.back()]);
  if constexpr (word.size() >= 2)
    found = Isa::both(found, Isa::equal(bytesBack[1], registers[word[word.size() - 2]]));
  if constexpr (word.size() >= 3)
    found = Isa::both(found, Isa::equal(bytesBack[2], registers[word[word.size() - 3]]));
  return found;
}

// The comparedBytes - 1 bytes before `block` must be readable.
template <typename Isa, std::size_t... w>
TALLYBOARD_SCAN_TARGET BlockBits blockBits(const char* block, const ByteRegisters<Isa>& registers,
                                           std::index_sequence<w...>) {
  BlockBits bits;
  for (std::size_t part = 0; part < blockBytes; part += Isa::lanes) {
    const char* at = block + part;
    typename Isa::Register bytesBack[comparedBytes];
    for (std::size_t back = 0; back < comparedBytes; ++back) bytesBack[back] = Isa::load(at - back);
    auto addMask = [&](Bits& into, auto found) TALLYBOARD_SCAN_TARGET {
      into |= static_cast<Bits>(Isa::mask(found)) << part;
    };
    auto equalsByte = [&](char c)
                          TALLYBOARD_SCAN_TARGET { return Isa::equal(bytesBack[0], registers[c]); };
    addMask(bits.carriageReturns, equalsByte('\r'));
    auto lineFeedInText = Isa::butNot(equalsByte('\n'), Isa::equal(bytesBack[1], registers['\r']));
    addMask(bits.readerBytes,
            Isa::either(Isa::either(equalsByte('\0'), equalsByte('\x1A')), lineFeedInText));
    (addMask(bits.hits[w], wordPrefixEnds<Isa, w>(bytesBack, registers)), ...);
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
  static char broadcast(char c) { return c; }
  static bool equal(char byte, char c) { return byte == c; }
  static bool both(bool x, bool y) { return x && y; }
  static bool either(bool x, bool y) { return x || y; }
  static bool butNot(bool x, bool y) { return x && !y; }
  static unsigned mask(bool found) { return found; }
};

// The running totals of the blocks scanned so far: lines per marker, the
// bytes and lines taken, and for each word whether the line still open at
// the end of the last block holds it (the carry into the next block).
struct BlockTotals {
  bool openLineHolds[blockWordCount] = {};
  std::uint64_t lines[markerTable.size()] = {};
  std::size_t takenBytes = 0;
  std::uint64_t takenLines = 0;
};

template <typename Isa>
class BlockScanner {
 public:
  TALLYBOARD_SCAN_TARGET explicit BlockScanner(std::string_view bytes) : bytes_(bytes) {}

  TALLYBOARD_SCAN_TARGET WholeLines run(UsageTallies& tallies) {
    // The loads before the first byte read the zeros in front of the copy:
    // no word holds a zero byte, so they match nothing.
    std::copy_n(bytes_.begin(), std::min(blockBytes, bytes_.size()), paddedFirstBlock_ + padding);
    BlockTotals totals;
    for (std::size_t start = 0; start + blockBytes <= bytes_.size(); start += blockBytes) {
      BlockBits bits =
          blockBits<Isa>(start == 0 ? paddedFirstBlock_ + padding : bytes_.data() + start,
                         registers_, std::make_index_sequence<blockWordCount>());
      Bits takenEnds = endsOfLinesToTake(bits, start, totals.takenBytes);
      countLines(bits, takenEnds, start, totals, std::make_index_sequence<blockWordCount>());
      if (bits.readerBytes != 0 || takenEnds != bits.carriageReturns) break;
    }
    for (std::size_t m = 0; m < markerTable.size(); ++m)
      tallies.*markerTable[m].tally += totals.lines[m];
    return {totals.takenBytes, totals.takenLines};
  }

 private:
  // Only the lines before the first readerBytes byte, and none that is too long
  // nor whose CR is the last byte, as its LF may be yet to come: the reader
  // deals with those.
  TALLYBOARD_SCAN_TARGET Bits endsOfLinesToTake(const BlockBits& bits, std::size_t start,
                                                std::size_t taken) const {
    Bits takenEnds = bits.carriageReturns;
    if (bits.readerBytes != 0) takenEnds &= (bits.readerBytes & -bits.readerBytes) - 1;
    if (start + blockBytes == bytes_.size()) takenEnds &= ~(Bits{1} << 63);
    // Lines that end after the first end in a block are shorter than the block.
    if (takenEnds != 0 &&
        start + static_cast<std::size_t>(std::countr_zero(takenEnds)) - taken > maxLineBytes)
      return 0;
    return takenEnds;
  }

  template <std::size_t... w>
  TALLYBOARD_SCAN_TARGET void countLines(const BlockBits& bits, Bits takenEnds, std::size_t start,
                                         BlockTotals& totals, std::index_sequence<w...>) {
    const Bits linesWithWord[blockWordCount] = {
        linesHolding<w>(bits.hits[w], takenEnds, start, totals.openLineHolds[w])...};
    countMarkers(linesWithWord, totals, std::make_index_sequence<markerTable.size()>());
    if (takenEnds == 0) return;
    std::size_t lastEnd = start + 63 - static_cast<std::size_t>(std::countl_zero(takenEnds));
    totals.takenBytes = lastEnd + 1 + (bytes_[lastEnd + 1] == '\n');
    totals.takenLines += popcount(takenEnds);
  }

  // The line takenEnds of the lines that hold word `w`.
  template <std::size_t w>
  TALLYBOARD_SCAN_TARGET Bits linesHolding(Bits hits, Bits takenEnds, std::size_t start,
                                           bool& openLineHolds) {
    if constexpr (blockWords.text[w].size() > comparedBytes)
      hits = wholeWordsAmong(hits, blockWords.text[w], start);
    return carryToLineEnds(hits, ~takenEnds, openLineHolds) & takenEnds;
  }

  template <std::size_t... m>
  TALLYBOARD_SCAN_TARGET static void countMarkers(const Bits (&linesWithWord)[blockWordCount],
                                                  BlockTotals& totals, std::index_sequence<m...>) {
    auto linesOf = [&](auto marker) TALLYBOARD_SCAN_TARGET {
      constexpr std::size_t shutOut = blockWords.shutOutBy[marker];
      if constexpr (shutOut == noWord)
        return linesWithWord[marker];
      else
        return linesWithWord[marker] & ~linesWithWord[shutOut];
    };
    ((totals.lines[m] += popcount(linesOf(std::integral_constant<std::size_t, m>()))), ...);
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
  ByteRegisters<Isa> registers_;
  static constexpr std::size_t padding = comparedBytes - 1;
  char paddedFirstBlock_[padding + blockBytes] = {};
};

template <typename Isa>
TALLYBOARD_SCAN_TARGET WholeLines scanWholeLines(std::string_view bytes, UsageTallies& tallies) {
  return BlockScanner<Isa>(bytes).run(tallies);
}

}  // namespace
}  // namespace tallyboard
