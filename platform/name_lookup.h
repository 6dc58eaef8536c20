#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace tallyboard {

std::string joinPath(const std::string& directory, const std::string& name);
std::string parentDirectory(const std::string& path);

// The entry of `directory` called `name`: the exact name if it exists, else
// the first (in byte order) whose name differs only in the case of ASCII
// letters, as a DOS file layer would have matched it.
std::optional<std::string> findEntry(FileSystem& files, const std::string& directory,
                                     const std::string& name);

// Only the entries whose name differs from `name` in the case of letters.
std::optional<std::string> findEntryIgnoringCase(FileSystem& files, const std::string& directory,
                                                 const std::string& name);

}  // namespace tallyboard
