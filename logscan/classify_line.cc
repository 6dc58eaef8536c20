#include "logscan/classify_line.h"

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

unsigned markerEndingAt(std::string_view line, std::size_t at) {
  if (at == 0) return 0;
  char before = line[at - 1];
  if (line[at] == '-') return before == 'X' ? door : before == 'D' ? download : 0;
  if (line[at] == '+') {
    switch (before) {
      case '+': return logon;
      case 'P': return post;
      case 'E': return mail;
      case 'U': return upload;
      case 'N': return newUser;
      default: return 0;
    }
  }
  return before == ' ' && line.substr(at, 7) == "Hung up" ? hungUp : 0;  // at an "H"
}

bool holds(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }

}  // namespace

// One pass finds every marker: all but one end in "+" or "-", and the one
// left begins with "H".
void classifyLine(std::string_view line, UsageTallies& tallies) {
  unsigned found = 0;
  forEachOf3(line.data(), line.size(), '+', '-', 'H',
             [&](std::size_t at) { found |= markerEndingAt(line, at); });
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
