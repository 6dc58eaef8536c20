#include "bulletin/count_documents.h"

#include <cstdio>

#include "tally/event_kinds.h"

namespace tallyboard {
namespace {

// A run passes only the day's own name, in one letter case or another;
// escaped all the same, so that the document is JSON whatever the names.
std::string jsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string jsonCounts(const std::optional<UsageTallies>& tallies) {
  if (!tallies) return "null";
  std::string text = "{";
  for (const EventKind& kind : eventKinds) {
    if (text.size() > 1) text += ", ";
    text += "\"" + std::string(kind.key) + "\": " + std::to_string((*tallies).*kind.field);
  }
  return text + "}";
}

std::string jsonEntry(const CountedPeriod& period) {
  std::string logs = "[";
  for (const std::string& name : period.logNames) {
    if (logs.size() > 1) logs += ", ";
    logs += jsonString(name);
  }
  return "{\"first\": \"" + isoDateText(period.dates.first) + "\", \"last\": \"" +
         isoDateText(period.dates.last) + "\", \"complete\": " + (period.soFar ? "false" : "true") +
         ", \"logs\": " + logs + "], \"counts\": " + jsonCounts(period.tallies) + "}";
}

std::string jsonTotal(const CountedPeriods& counted) {
  CountedTotal total = totalOf(counted);
  return "{\"first\": \"" + isoDateText(counted.periods.front().dates.first) + "\", \"last\": \"" +
         isoDateText(counted.periods.back().dates.last) +
         "\", \"days_with_log\": " + std::to_string(total.daysWithLog) +
         ", \"counts\": " + jsonCounts(total.tallies) + "}";
}

}  // namespace

std::string countsJson(const CountedPeriods& counted) {
  std::string json = "{\n  \"format\": \"" + std::string(countsFormatName) + "\",\n" +
                     "  \"version\": " + std::to_string(countsFormatVersion) + ",\n" +
                     "  \"period\": \"" + std::string(counted.kind->name) + "\",\n" +
                     "  \"entries\": [";
  const char* separator = "\n    ";
  for (const CountedPeriod& period : counted.periods) {
    json += separator + jsonEntry(period);
    separator = ",\n    ";
  }
  json += "\n  ]";
  if (counted.isTable) json += ",\n  \"total\": " + jsonTotal(counted);
  return json + "\n}\n";
}

std::string countsCsv(const CountedPeriods& counted) {
  std::string csv = "first,last,complete,days_with_log";
  for (const EventKind& kind : eventKinds) csv += "," + std::string(kind.key);
  csv += "\r\n";
  for (const CountedPeriod& period : counted.periods) {
    csv += isoDateText(period.dates.first) + "," + isoDateText(period.dates.last) + "," +
           (period.soFar ? "false" : "true") + "," + std::to_string(period.daysWithLog());
    for (const EventKind& kind : eventKinds) {
      csv += ",";
      if (period.tallies) csv += std::to_string((*period.tallies).*kind.field);
    }
    csv += "\r\n";
  }
  return csv;
}

const DataForm* dataFormNamed(std::string_view name) {
  for (const DataForm& form : dataForms) {
    if (form.name == name) return &form;
  }
  return nullptr;
}

}  // namespace tallyboard
