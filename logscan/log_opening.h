#pragma once

#include <optional>
#include <string>
#include <vector>

#include "logscan/line_reader.h"
#include "platform/checked_path.h"
#include "platform/file_system.h"
#include "platform/name_lookup.h"

namespace tallyboard {

// The directory a run's logs are in, walked once and listed at most once,
// however many logs a table takes from it: each log is opened by its name
// through the directory's descriptor.
class LogDirectory {
 public:
  // `directory` as the user gave it ("." for the current one). With
  // `listFirst`, for a table of many logs, the directory is listed before
  // the first log is opened: from then on the listing answers first.
  LogDirectory(FileSystem& files, std::string directory, bool listFirst = false);

  // Opens the log `name` (such as 122194.LOG) for reading: that name, else
  // the name in small letters, as BBS software on Linux often writes it,
  // else one that differs from it only in the case of its letters (from
  // the listing). Its links are followed only as CheckedWalk allows, so
  // that a run as root never publishes the counts of a file the log's
  // maker may not read. The log is opened without blocking and then judged
  // by what was opened: a device is refused (a read of /dev/zero would
  // never end), and so is a FIFO of a user other than root and the one
  // running; any other FIFO is a log, whose reads wait for its writer.
  // Sets `found` to the log's name as on disk, once the directory has been
  // walked and listed, and `reads` to what reading it needs. Returns the
  // descriptor, or -ENOENT when there is no such log; Failure "Cannot read
  // log file <found>: <reason>." otherwise.
  int open(const std::string& name, std::string& found, LogReads& reads);
  int open(const std::string& name, std::string& found) {
    LogReads reads;
    return open(name, found, reads);
  }

 private:
  const CheckedEntry& walked(const std::string& name);
  const std::string* listed(const std::string& name);
  std::vector<std::string> namesToTry(const std::string& name);
  std::optional<int> openEntry(const std::string& entry, std::string& found, LogReads& reads);

  FileSystem& files_;
  std::string given_;
  bool listFirst_;
  std::optional<CheckedEntry> logs_;
  std::optional<EntriesByCapitals> listing_;
};

}  // namespace tallyboard
