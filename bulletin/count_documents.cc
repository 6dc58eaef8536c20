/*
 * Builds the JSON, CSV and OpenMetrics texts of a CountedPeriods and finds a data form's row by
 * its name. Small helpers return or append fragments, and the public functions join them in one
 * string that is returned whole. Counts are read through the member pointers of eventKinds, so its
 * order sets the order of keys, columns and samples in all three. When the busiest days are
 * present, JSON adds them after the entries, while CSV writes them in place of the periods. The
 * OpenMetrics text and the JSON total take the ends of the period list, which must not be empty.
 */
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
    // Only the opening brace is in the text before the first pair, so size 1 means no comma yet.
    if (text.size() > 1) text += ", ";
    text += "\"" + std::string(kind.key) + "\": " + std::to_string((*tallies).*kind.field);
  }
  return text + "}";
}

// Only where there are any, so that a whole entry reads as it always has.
std::string jsonUnreadable(const CountedPeriod& period) {
  if (period.unreadable.empty()) return "";
  std::string list;
  // One index walks both lists, so a reason and its log's name must have been pushed together, as
  // countPeriod does.
  for (std::size_t i = 0; i < period.unreadable.size(); ++i) {
    if (i > 0) list += ", ";
    list += "{\"log\": " + jsonString(period.unreadableNames[i]) +
            ", \"reason\": " + jsonString(period.unreadable[i]) + "}";
  }
  return ", \"unreadable\": [" + list + "]";
}

std::string jsonEntry(const CountedPeriod& period) {
  std::string logs = "[";
  for (const std::string& name : period.logNames) {
    if (logs.size() > 1) logs += ", ";
    logs += jsonString(name);
  }
  return "{\"first\": \"" + isoDateText(period.dates.first) + "\", \"last\": \"" +
         isoDateText(period.dates.last) + "\", \"complete\": " + (period.soFar ? "false" : "true") +
         ", \"logs\": " + logs + "]" + jsonUnreadable(period) +
         ", \"counts\": " + jsonCounts(period.tallies) + "}";
}

// RFC 4180: quoted, its quotes doubled, where it holds a comma, a quote or
// a line end.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // The enclosing quotes take care of commas and line ends, so just the quotes inside need
  // doubling: a,"b" comes out as "a,""b""".
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// With no day counted the counts are null, so that a range without logs does not read as a quiet
// one; the dates still run from the first period's start to the last one's end.
std::string jsonTotal(const CountedPeriods& counted) {
  CountedTotal total = totalOf(counted);
  return "{\"first\": \"" + isoDateText(counted.periods.front().dates.first) + "\", \"last\": \"" +
         isoDateText(counted.periods.back().dates.last) +
         "\", \"days_with_log\": " + std::to_string(total.daysWithLog) + ", \"counts\": " +
         jsonCounts(total.daysWithLog == 0 ? std::nullopt : std::optional(total.tallies)) + "}";
}

// A label's value is a key of a table of ours, which needs no escape.
std::string labelValue(std::string_view text) { return "\"" + std::string(text) + "\""; }
// Runs at compile time: a key with a capital, a hyphen or a quote stops the build, which is what
// lets labelValue skip escaping.
static_assert(
    [] {
      for (const EventKind& kind : eventKinds) {
        for (char c : kind.key) {
          if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
        }
      }
      return true;
    }(),
    "a kind's key would need escaping as a label's value");

void addFamily(std::string& text, const std::string& name, const char* help) {
  text += "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

}  // namespace

std::string countsOpenMetrics(const CountedPeriods& counted, bool runDayLogRead) {
  const CountedPeriod& last = counted.periods.back();
  const std::string prefix = metricPrefix;
  // The events and both log counts share these labels; day_log_read goes without, since it tells
  // of the run's day and not of the period.
  const std::string period = "period=" + labelValue(counted.kind->name) +
                             ",complete=" + labelValue(last.soFar ? "false" : "true");
  std::string text;
  // Without a log read the whole family is left out, its HELP and TYPE lines included, rather than
  // given as zeros.
  if (last.tallies) {
    addFamily(text, prefix + "events", "Events of each kind in the period's logs.");
    for (const EventKind& kind : eventKinds) {
      text.append(prefix)
          .append("events{kind=")
          .append(labelValue(kind.key))
          .append(",")
          .append(period)
          .append("} ")
          .append(std::to_string((*last.tallies).*kind.field))
          .append("\n");
    }
  }
  addFamily(text, prefix + "logs_read", "Logs of the period's days that were read.");
  text += prefix + "logs_read{" + period + "} " + std::to_string(last.daysWithLog()) + "\n";
  // A period's events leave out the logs that could not be read: said
  // apart, so that a partial count is never taken for a whole one.
  addFamily(text, prefix + "logs_unreadable", "Unreadable logs the events leave out.");
  text +=
      prefix + "logs_unreadable{" + period + "} " + std::to_string(last.unreadable.size()) + "\n";
  addFamily(text, prefix + "day_log_read", "1 if the day's log was read, else 0.");
  text += prefix + "day_log_read " + (runDayLogRead ? "1" : "0") + "\n";
  return text + "# EOF\n";
}

std::string countsJson(const CountedPeriods& counted) {
  std::string json = "{\n  \"format\": \"" + std::string(countsFormatName) + "\",\n" +
                     "  \"version\": " + std::to_string(countsFormatVersion) + ",\n" +
                     "  \"period\": \"" + std::string(counted.kind->name) + "\",\n" +
                     "  \"entries\": [";
  // The comma goes in front of each entry but the first, so none trails after the last.
  const char* separator = "\n    ";
  for (const CountedPeriod& period : counted.periods) {
    json += separator + jsonEntry(period);
    separator = ",\n    ";
  }
  json += "\n  ]";
  if (counted.busiest) {
    json += ",\n  \"busiest\": [";
    separator = "\n    ";
    for (const RankedDay& day : *counted.busiest) {
      json += std::string(separator) + "{\"date\": \"" + isoDateText(day.date) +
              "\", \"complete\": " + (day.soFar ? "false" : "true") +
              ", \"log\": " + jsonString(day.logName) + ", \"counts\": " + jsonCounts(day.tallies) +
              "}";
      separator = ",\n    ";
    }
    json += std::string(counted.busiest->empty() ? "" : "\n  ") + "]";
  }
  if (counted.isTable) json += ",\n  \"total\": " + jsonTotal(counted);
  return json + "\n}\n";
}

std::string countsCsv(const CountedPeriods& counted) {
  std::string csv = "first,last,complete,days_with_log";
  for (const EventKind& kind : eventKinds) csv += "," + std::string(kind.key);
  csv += ",unreadable\r\n";
  if (counted.busiest) {
    for (const RankedDay& day : *counted.busiest) {
      // A ranked day is written as a period of one date with one log, and its unreadable field
      // stays empty, so these rows fit the same header.
      csv += isoDateText(day.date) + "," + isoDateText(day.date) + "," +
             (day.soFar ? "false" : "true") + ",1";
      for (const EventKind& kind : eventKinds) csv += "," + std::to_string(day.tallies.*kind.field);
      csv += ",\r\n";
    }
    return csv;
  }
  for (const CountedPeriod& period : counted.periods) {
    csv += isoDateText(period.dates.first) + "," + isoDateText(period.dates.last) + "," +
           (period.soFar ? "false" : "true") + "," + std::to_string(period.daysWithLog());
    for (const EventKind& kind : eventKinds) {
      // The comma is written even without tallies, so that later columns keep their places.
      csv += ",";
      if (period.tallies) csv += std::to_string((*period.tallies).*kind.field);
    }
    std::string unreadable;
    // Reasons are joined by a blank into one field; the logs' names are not in it.
    for (const std::string& reason : period.unreadable)
      unreadable += (unreadable.empty() ? "" : " ") + reason;
    csv += "," + csvField(unreadable) + "\r\n";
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
