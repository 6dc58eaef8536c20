#pragma once

#include <string>

#include "platform/file_system.h"

namespace tallyboard {

// Opens the log `name` of `directory` ("." for the current one) for
// reading: the exact name first, else one that differs only in the case of
// its letters, as BBS software on Linux often writes it in small letters.
// Its links are followed only as CheckedWalk allows, so that a run as root
// never publishes the counts of a file the log's maker may not read. The
// log is opened without blocking and then judged by what was opened: a
// device is refused (a read of /dev/zero would never end), and so is a
// FIFO of a user other than root and the one running; any other FIFO is a
// log, whose reads wait for its writer.
// Sets `found` to the log's name as on disk. Returns the descriptor, or
// -ENOENT when there is no such log; Failure "Cannot read log file
// <found>: <reason>." otherwise.
int openDailyLog(FileSystem& files, const std::string& directory, const std::string& name,
                 std::string& found);

}  // namespace tallyboard
