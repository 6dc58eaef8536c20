#include "logscan/classify_line.h"

namespace tallyboard {
namespace {

bool holds(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

}  // namespace

void classifyLine(std::string_view line, UsageTallies& tallies) {
  if (holds(line, "++")) countOne(tallies.callers);
  if (holds(line, " Hung up")) countOne(tallies.carrierDrops);
  if (holds(line, "X-")) countOne(tallies.doors);
  if (holds(line, "P+")) countOne(tallies.messages);
  if (holds(line, "E+")) countOne(tallies.messages);
  // An offline mail packet (QWK) is not a download, nor its reply (REP) an upload.
  if (holds(line, "D-") && !holds(line, "QWK")) countOne(tallies.downloads);
  if (holds(line, "U+") && !holds(line, "REP")) countOne(tallies.uploads);
  if (holds(line, "N+")) countOne(tallies.newUsers);
}

}  // namespace tallyboard
