#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bulletin/line_maker.h"

#include "console/text_console.h"
#include "platform/byte_sink.h"
#include "platform/file_system.h"
#include "platform/ticker.h"

namespace tallyboard {

// Writes BASE.ANS and BASE.ASC. Both are written in full beside the old
// ones and only then renamed into place, the colour one first, so a caller
// never opens a partial bulletin and a failure before the renames leaves
// the old ones intact; the directories are flushed after the renames, so
// that the new pair is the one on the disk. Another run writing into the
// same directory is waited for (by `ticker`'s time, DirectoryLock says how
// long): while it is, the status row says so and `showScreen` paints it;
// a wait of over a second is told to `errorOutput` afterwards, as is a
// bulletin that has other hard links, which keep the old one.
struct BulletinOutputs {
  FileSystem& files;
  TextConsole& console;
  Ticker& ticker;
  ByteSink& errorOutput;
  std::function<void()> showScreen;
};

// `linesOf` gives the bulletin's lines, without line ends, in the colour
// variant and then in the plain one.
using BulletinLines = std::function<std::vector<std::string>(ChartVariant)>;
void writeBulletins(const BulletinOutputs& outputs, const std::string& bulletinBase,
                    const BulletinLines& linesOf);

// Replaces the file at `path` (directories split by "/" alone, each name
// as typed) with `document` the same way: a temporary beside it, flushed,
// renamed over it, the directory flushed, under the directory's lock, the
// links on the way checked and the old file's mode and owner kept. Until
// the rename the old file is as it was.
struct DocumentOutputs {
  FileSystem& files;
  Ticker& ticker;
  ByteSink& errorOutput;
};
void writeDocument(const DocumentOutputs& outputs, const std::string& path,
                   const std::string& document);

}  // namespace tallyboard
