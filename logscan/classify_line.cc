#include "logscan/classify_line.h"

#include <array>

#include "logscan/byte_search.h"

namespace tallyboard {
namespace {

constexpr unsigned logon = 1 << 0;     // "++"
constexpr unsigned hungUp = 1 << 1;    // " Hung up"
constexpr unsigned door = 1 << 2;      // "X-"
constexpr unsigned post = 1 << 3;      // "P+"
constexpr unsigned mail = 1 << 4;      // "E+"
constexpr unsigned download = 1 << 5;  // "D-"
constexpr unsigned upload = 1 << 6;    // "U+"
constexpr unsigned newUser = 1 << 7;   // "N+"

// The marker a "+" or "-" ends, told by the byte before it; a table, as the
// bytes before are as good as random and branches on them would go astray.
using EndingTable = std::array<std::array<unsigned char, 256>, 2>;
constexpr EndingTable markerEndings = [] {
  EndingTable table{};
  table[0]['+'] = logon;
  table[0]['P'] = post;
  table[0]['E'] = mail;
  table[0]['U'] = upload;
  table[0]['N'] = newUser;
  table[1]['X'] = door;
  table[1]['D'] = download;
  return table;
}();

[[gnu::always_inline]] inline unsigned markerEndingAt(std::string_view line, std::size_t at) {
  if (at == 0) return 0;
  auto before = static_cast<unsigned char>(line[at - 1]);
  if (line[at] == 'H') return before == ' ' && line.substr(at, 7) == "Hung up" ? hungUp : 0;
  return markerEndings[line[at] == '-'][before];
}

bool holds(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }

// Every marker but one ends in "+" or "-", and the one left begins with
// "H": looking only at those bytes, 16 at a time, finds them all in one pass.
unsigned markersIn(std::string_view line) {
  const char* bytes = line.data();
  std::size_t size = line.size();
  unsigned found = 0;
  auto take = [&](std::size_t base, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) found |= markerEndingAt(line, base + static_cast<std::size_t>(__builtin_ctz(mask)));
  };
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) take(i, markerCandidates16(bytes + i));
  if (i == size) return found;
  if (size >= 16) {
    // The last block overlaps the one before; its bytes seen already are masked off.
    std::size_t start = size - 16;
    take(start, markerCandidates16(bytes + start) & (0xFFFFu << (i - start)));
    return found;
  }
  for (; i < size; ++i) {
    char c = bytes[i];
    if (c == '+' || c == '-' || c == 'H') found |= markerEndingAt(line, i);
  }
  return found;
}

}  // namespace

void classifyLine(std::string_view line, UsageTallies& tallies) {
  unsigned found = markersIn(line);
  if (found == 0) return;
  if (found & logon) countOne(tallies.callers);
  if (found & hungUp) countOne(tallies.carrierDrops);
  if (found & door) countOne(tallies.doors);
  if (found & post) countOne(tallies.messages);
  if (found & mail) countOne(tallies.messages);
  // An offline mail packet (QWK) is not a download, nor its reply (REP) an upload.
  if ((found & download) && !holds(line, "QWK")) countOne(tallies.downloads);
  if ((found & upload) && !holds(line, "REP")) countOne(tallies.uploads);
  if (found & newUser) countOne(tallies.newUsers);
}

}  // namespace tallyboard
