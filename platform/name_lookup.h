#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace tallyboard {

std::string joinPath(const std::string& directory, const std::string& name);

// The entry of the directory `directoryFd` (AT_FDCWD: the working one)
// called `name`: the exact name if it exists, else the first (in byte
// order) whose name differs only in the case of ASCII letters, as a DOS
// file layer would have matched it. None when there is no such entry, or
// the directory may not be listed; any other error is a Failure
// "<failureContext>: <reason>.".
std::optional<std::string> findEntry(FileSystem& files, int directoryFd, const std::string& name,
                                     const std::string& failureContext);

}  // namespace tallyboard
