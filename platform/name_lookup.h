#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"

namespace tallyboard {

std::string joinPath(const std::string& directory, const std::string& name);

// Only the letters a to z (A to Z) change, whatever the locale.
std::string inCapitals(std::string name);
std::string inSmallLetters(std::string name);

// The entries of a directory by their names in capitals; of names that
// differ only in the case of ASCII letters, the first in byte order, as a
// DOS file layer would have matched it.
using EntriesByCapitals = std::unordered_map<std::string, std::string>;

// Lists the directory `directoryFd` once: no entries where it may not be
// listed; any other error is a Failure "<failureContext>: <reason>.".
EntriesByCapitals listEntriesByCapitals(FileSystem& files, int directoryFd,
                                        const std::string& failureContext);

// The entry of the directory `directoryFd` (AT_FDCWD: the working one)
// called `name`: the exact name if it exists, else the one
// listEntriesByCapitals gives for it. None when there is no such entry, or
// the directory may not be listed; any other error is a Failure
// "<failureContext>: <reason>.".
std::optional<std::string> findEntry(FileSystem& files, int directoryFd, const std::string& name,
                                     const std::string& failureContext);

}  // namespace tallyboard
