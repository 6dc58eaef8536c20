// The block scanner behind classifyWholeLines, built once for each kind of
// processor by the file that includes it. It turns the 64 bytes of a block
// into 64-bit masks, bit i for byte i, and counts lines with a few
// additions. The processor's part is an Isa (logscan/isa.h lists what one
// provides).
//
// 1. Where words end. Each word is compared where it ends: the bytes of
//    the block are loaded at offsets 0, -1 and -2 (bytesBack[0..2]), so that
//    at place i bytesBack[k] holds the byte k places before i; the word "N+"
//    ends at i when bytesBack[0] is "+" and bytesBack[1] is "N" there. A
//    longer word is compared by its first three bytes this way: the places
//    where those end are only candidates until the whole word is checked.
//
//   byte           x  N  +  CR
//   bytesBack[0]   x  N  +  CR     compared with "+"
//   bytesBack[1]   ?  x  N  +      compared with "N"
//   "N+" ends      .  .  1  .
//
// 2. Carry to the line end. `carriageReturns` has a bit for every CR.
//    Adding the word's ends to the bits that are not CRs carries each end
//    up through the rest of its line, and the carry stops at the line's CR,
//    which it sets; a second end in the same line adds nothing more. So the
//    CRs set in the sum are the CRs of the lines that hold the word, each
//    line once however often it holds the word. Drawn with bit 0 on the
//    left, so that carries run to the right:
//
//   byte             N  +  _  x  CR LF x  x  CR LF N  +  N  +  CR x
//   carriageReturns  .  .  .  .  1  .  .  .  1  .  .  .  .  .  1  .
//   "N+" ends        .  1  .  .  .  .  .  .  .  .  .  1  .  1  .  .
//   ~carriageReturns 1  1  1  1  .  1  1  1  .  1  1  1  1  1  .  1
//   sum              1  .  .  .  1  1  1  1  .  1  1  .  .  1  1  1
//   sum & CRs        .  .  .  .  1  .  .  .  .  .  .  .  .  .  1  .   two lines hold "N+"
//
//    An end in the line still open at the top of the block (its last byte)
//    carries out of the top bit, and goes into the next block's sum as its
//    carry in. Every CR stops the carry, whether or not the block takes its
//    line (step 4), so the carry out is right for any block.
//
// 3. Shut-out words. A download is a line with "D-" and without "QWK": the
//    lines with the marker and not the lines with the word that shuts it
//    out, an and-not of the two masks of CRs.
//
//   CRs of lines with "D-"    1  .  1  1
//   CRs of lines with "QWK"   .  .  1  .
//   downloads                 1  .  .  1      "D-" & ~"QWK"
//
// 4. The lines the block takes. `readerOnlyBytes` marks what only the line
//    reader handles (NUL, 0x1A, an LF not right after a CR). The block takes
//    the lines whose CRs come before the first such byte, but none at all
//    when its first line is longer than maxLineBytes (its bytes before the
//    CR; only the first line can be, see endsOfLinesToTake), and not a line
//    whose CR is the last byte of `bytes` (its LF may be in the next read): the CRs of
//    the lines it takes are `endsOfTakenLines`, and only they are counted in
//    steps 2 and 3. At the first block that takes fewer than all of its
//    lines the scan stops, and the line reader goes on from the first line
//    not taken.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "logscan/isa.h"
#include "logscan/line_reader.h"
#include "logscan/marker_table.h"
#include "logscan/whole_lines.h"

namespace tallyboard {
namespace {  // NOLINT(cert-dcl59-cpp): see logscan/isa.h

// One bit of a mask for each byte of a block.
using Bits = std::uint64_t;
constexpr std::size_t blockBytes = std::numeric_limits<Bits>::digits;
constexpr std::size_t topBit = blockBytes - 1;

// The lowest bit set in `bits`, alone (two's complement: -bits has every
// bit above it flipped, and it and the zeros below unchanged).
TALLYBOARD_SCAN_TARGET Bits lowestBit(Bits bits) { return bits & -bits; }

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
  std::array<std::string_view, blockWordCount> word{};
  std::array<std::size_t, markerTable.size()> shutOutBy{};
};
constexpr BlockWords blockWords = [] {
  BlockWords words;
  std::size_t next = markerTable.size();
  for (std::size_t m = 0; m < markerTable.size(); ++m) {
    words.word[m] = markerTable[m].text;
    bool shutOut = !markerTable[m].unlessLineHolds.empty();
    words.shutOutBy[m] = shutOut ? next : noWord;
    if (shutOut) words.word[next++] = markerTable[m].unlessLineHolds;
  }
  return words;
}();
// Compared in place: a word's bytes, up to this many, each a load of the
// block at one more byte back. Three bytes cover every word but " Hung up"
// and keep the loads few; where the first three bytes of a longer word end
// are only candidates, each checked against the whole word.
constexpr std::size_t comparedBytes = 3;

// The masks of one block. prefixEnds[w] has a bit where the first
// comparedBytes bytes of word w end: for a word no longer than that, where
// it ends; for a longer one, the candidates.
struct BlockBits {
  Bits carriageReturns = 0;
  Bits readerOnlyBytes = 0;  // NUL, 0x1A, and an LF not right after a CR
  Bits prefixEnds[blockWordCount] = {};
};

// Every byte compared against, filling a register: made once a scan, as
// the registers cannot hold them all and rebuilding them costs more than
// reading them. Indexed by the byte: every byte compared against is ASCII,
// below 128, as marker_table.h asserts. Only the entries of those bytes are
// filled, and no other entry is ever read.
template <typename Isa>
class ByteRegisters {
 public:
  TALLYBOARD_SCAN_TARGET ByteRegisters() {
    for (char c : {'\r', '\n', '\0', '\x1A'}) fillRegister(c);
    for (std::string_view word : blockWords.word) {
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

// Where the first comparedBytes bytes of word `w` end (the whole word, when
// it is no longer), from the bytes at each place and the ones before.
template <typename Isa, std::size_t w>
TALLYBOARD_SCAN_TARGET auto wordPrefixEnds(const typename Isa::Register (&bytesBack)[comparedBytes],
                                           const ByteRegisters<Isa>& registers) {
  static_assert(comparedBytes == 3, "compares the byte itself and the two before it");
  constexpr std::string_view word = blockWords.word[w].substr(0, comparedBytes);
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
  static_assert(blockBytes % Isa::lanes == 0, "a block is a whole number of registers");
  static_assert(std::numeric_limits<decltype(Isa::mask(Isa::broadcast(0)))>::digits >= Isa::lanes,
                "a mask has a bit for each byte of a register");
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
    addMask(bits.readerOnlyBytes,
            Isa::either(Isa::either(equalsByte('\0'), equalsByte('\x1A')), lineFeedInText));
    (addMask(bits.prefixEnds[w], wordPrefixEnds<Isa, w>(bytesBack, registers)), ...);
  }
  return bits;
}

// wordEnds + ~carriageReturns + the carry in, as step 2 draws it; the carry
// out of the top bit (whether the line open at the block's end holds the
// word) replaces the carry in `openLineHolds`. Every CR stops the carry,
// whether the block takes its line or not, so the carry out does not depend
// on where the scan stops.
TALLYBOARD_SCAN_TARGET Bits carryToLineEnds(Bits wordEnds, Bits carriageReturns,
                                            bool& openLineHolds) {
  Bits sum = wordEnds + ~carriageReturns;
  bool carried = sum < wordEnds;
  Bits total = sum + openLineHolds;
  openLineHolds = carried || total < sum;
  return total;
}

TALLYBOARD_SCAN_TARGET std::uint64_t popcount(Bits bits) {
  return static_cast<std::uint64_t>(std::popcount(bits));
}

// The running totals of the blocks scanned so far: the lines each marker
// counts, the bytes and lines taken, and for each word whether the line
// still open at the end of the last block holds it (the carry into the next
// block).
struct BlockTotals {
  bool openLineHolds[blockWordCount] = {};
  std::uint64_t linesCounted[markerTable.size()] = {};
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
      Bits endsOfTakenLines = endsOfLinesToTake(bits, start, totals.takenBytes);
      countLines(bits, endsOfTakenLines, start, totals, std::make_index_sequence<blockWordCount>());
      // Some line left to the reader: it goes on from there.
      if (bits.readerOnlyBytes != 0 || endsOfTakenLines != bits.carriageReturns) break;
    }
    for (std::size_t m = 0; m < markerTable.size(); ++m)
      tallies.*markerTable[m].tally += totals.linesCounted[m];
    return {totals.takenBytes, totals.takenLines};
  }

 private:
  // The CRs of the lines the block takes (step 4). `lineStart` is where the
  // block's first line starts: the bytes taken so far, as the scan goes on
  // only while each block takes all its lines.
  TALLYBOARD_SCAN_TARGET Bits endsOfLinesToTake(const BlockBits& bits, std::size_t start,
                                                std::size_t lineStart) const {
    Bits ends = bits.carriageReturns;
    // The bits below the lowest one set: the bytes before the first that
    // only the reader handles.
    if (bits.readerOnlyBytes != 0) ends &= lowestBit(bits.readerOnlyBytes) - 1;
    if (start + blockBytes == bytes_.size()) ends &= ~(Bits{1} << topBit);
    // maxLineBytes counts the line's bytes without its line end. Only the
    // first line may be longer: it may have begun blocks ago, while every
    // later one begins and ends in this block, and so holds fewer bytes
    // than the limit (asserted below the class).
    if (ends != 0 &&
        start + static_cast<std::size_t>(std::countr_zero(ends)) - lineStart > maxLineBytes)
      return 0;
    return ends;
  }

  template <std::size_t... w>
  TALLYBOARD_SCAN_TARGET void countLines(const BlockBits& bits, Bits endsOfTakenLines,
                                         std::size_t start, BlockTotals& totals,
                                         std::index_sequence<w...>) {
    const Bits linesWithWord[blockWordCount] = {
        linesHolding<w>(bits.prefixEnds[w], bits.carriageReturns, endsOfTakenLines, start,
                        totals.openLineHolds[w])...};
    countMarkers(linesWithWord, totals, std::make_index_sequence<markerTable.size()>());
    if (endsOfTakenLines == 0) return;
    // Never the last byte of bytes_ (step 4): the byte after it is there.
    std::size_t lastEnd =
        start + topBit - static_cast<std::size_t>(std::countl_zero(endsOfTakenLines));
    totals.takenBytes = lastEnd + 1 + (bytes_[lastEnd + 1] == '\n');
    totals.takenLines += popcount(endsOfTakenLines);
  }

  // Of endsOfTakenLines, the CRs of the lines that hold word `w`.
  template <std::size_t w>
  TALLYBOARD_SCAN_TARGET Bits linesHolding(Bits prefixEnds, Bits carriageReturns,
                                           Bits endsOfTakenLines, std::size_t start,
                                           bool& openLineHolds) {
    Bits wordEnds = prefixEnds;
    if constexpr (blockWords.word[w].size() > comparedBytes)
      wordEnds = wholeWordsAmong(prefixEnds, blockWords.word[w], start);
    return carryToLineEnds(wordEnds, carriageReturns, openLineHolds) & endsOfTakenLines;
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
    ((totals.linesCounted[m] += popcount(linesOf(std::integral_constant<std::size_t, m>()))), ...);
  }

  // Of the candidates, where the word's first comparedBytes bytes end, those
  // where the whole word is there; each stays where its first bytes end,
  // in the same line as the rest of it.
  TALLYBOARD_SCAN_TARGET Bits wholeWordsAmong(Bits candidates, std::string_view word,
                                              std::size_t start) const {
    Bits found = 0;
    for (; candidates != 0; candidates &= candidates - 1) {  // the lowest bit off
      // A candidate ends comparedBytes - 1 places into the word at the
      // least, and the first block's zero padding matches no word, so
      // `first` never reaches before the bytes.
      std::size_t first =
          start + static_cast<std::size_t>(std::countr_zero(candidates)) + 1 - comparedBytes;
      if (bytes_.substr(first, word.size()) == word) found |= lowestBit(candidates);
    }
    return found;
  }

  std::string_view bytes_;
  ByteRegisters<Isa> registers_;
  static constexpr std::size_t padding = comparedBytes - 1;
  char paddedFirstBlock_[padding + blockBytes] = {};
};

// A line that begins and ends within one block is never too long, so only
// a block's first line needs the length check.
static_assert(maxLineBytes >= blockBytes, "a line within one block could exceed the limit");

template <typename Isa>
TALLYBOARD_SCAN_TARGET WholeLines scanWholeLines(std::string_view bytes, UsageTallies& tallies) {
  return BlockScanner<Isa>(bytes).run(tallies);
}

}  // namespace
}  // namespace tallyboard
