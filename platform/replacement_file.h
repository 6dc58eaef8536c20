#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/checked_path.h"
#include "platform/file_system.h"

namespace tallyboard {

// A new version of a file, written beside it under a temporary name and
// renamed over it by commit(), so a reader sees the old file or the new one
// whole. Until commit() the target is untouched; a replacement that is
// never committed removes its temporary file. A file this process may not
// write is refused before anything is made. Every call goes through the
// target's directory descriptor, never by path. Failures throw Failure
// with "Cannot write <what><name>: <reason>.".
class ReplacementFile {
 public:
  ReplacementFile(FileSystem& files, CheckedEntry target, std::string name,
                  std::string what = "bulletin ");
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void write(std::string_view bytes);
  void finish();  // flushed to disk and closed
  void commit();

  // The names the file being replaced has (0 when there is none): a rename
  // replaces only this one, the others keep the old file.
  nlink_t links() const;
  const std::string& name() const { return name_; }

 private:
  friend void flushRenames(FileSystem& files, std::initializer_list<const ReplacementFile*> done);

  [[noreturn]] void fail(int errorNumber) const;
  void createTemporary();
  void takeOverOwnership(const struct stat& old);

  // Removes the temporary file unless it was renamed into place; a member,
  // so that a failure inside the constructor removes it as well.
  struct TemporaryName {
    FileSystem& files;
    int directoryFd = -1;
    std::string name;
    int cleanupSlot = -1;
    bool renamed = false;
    ~TemporaryName();
  };

  FileSystem& files_;
  std::string name_;
  std::string what_;
  CheckedEntry target_;  // before temporary_: its directory outlives the temporary
  TemporaryName temporary_;
  FileHandle file_;
};

// A rename is on the disk only once its directory is: flushes each
// directory that the committed files were renamed in, once. Failure
// "Cannot flush directory <path>: <reason>.".
void flushRenames(FileSystem& files, std::initializer_list<const ReplacementFile*> done);

}  // namespace tallyboard
