#pragma once

#include <set>
#include <string>
#include <vector>

#include "logscan/marker_table.h"

namespace tallyboard::testing {

// The words of the marker table, each whole, cut short at either end and in
// small letters, as generated logs take them: a row added to the table is
// met by every such log with no list of words to bring up to date.
inline std::vector<std::string> markerWords() {
  std::set<std::string> words;
  for (const Marker& marker : markerTable) {
    for (std::string_view word : {marker.text, marker.unlessLineHolds}) {
      for (std::size_t cut = 0; cut < word.size(); ++cut) {
        words.emplace(word.substr(cut));
        words.emplace(word.substr(0, word.size() - cut));
      }
      std::string small(word);
      for (char& c : small) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      words.insert(small);
    }
    if (!marker.unlessLineHolds.empty())
      words.insert(std::string(marker.text) + " " + std::string(marker.unlessLineHolds));
  }
  words.erase("");
  return {words.begin(), words.end()};
}

}  // namespace tallyboard::testing
