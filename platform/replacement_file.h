#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tallyboard {

// A new version of a file, written beside it under a temporary name and
// renamed over it by commit(), so a reader sees the old file or the new one
// whole. Until commit() the target is untouched; a replacement that is
// never committed removes its temporary file. A file this process may not
// write is refused before anything is made. Failures throw Failure with
// "Cannot write bulletin <shownName>: <reason>.".
class ReplacementFile {
 public:
  ReplacementFile(FileSystem& files, const std::string& target, std::string shownName);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void write(std::string_view bytes);
  void finish();  // flushed to disk and closed
  void commit();

 private:
  [[noreturn]] void fail(int errorNumber) const;
  // Where writing to `path` really lands: symbolic links followed to their
  // final target, which need not exist yet.
  std::string followLinks(std::string path) const;
  void checkLinkOwners(const std::vector<uid_t>& linkOwners, const std::string& finalPath) const;
  void createTemporary();
  void takeOverOwnership(const struct stat& old);

  // Removes the temporary file unless it was renamed into place; a member,
  // so that a failure inside the constructor removes it as well.
  struct TemporaryName {
    FileSystem& files;
    std::string path;
    int cleanupSlot = -1;
    bool renamed = false;
    ~TemporaryName();
  };

  FileSystem& files_;
  std::string shownName_;
  std::string target_;
  TemporaryName temporary_;
  FileHandle file_;
};

}  // namespace tallyboard
