/*
 * Runs writeBulletins against real files in scratch directories and checks the bytes written, the
 * names chosen, the status row, the notes and the failure messages. The Writer fixture supplies
 * the services, and its file system can be swapped for one that records calls, fails a chosen call
 * or refuses the root. The tests of waiting hold a real lock but take their time from a fake
 * clock. The tests of order and failure work from the recorded sequence of file-system calls, so a
 * changed order of steps in the writer shows up here.
 */
#include "bulletin/bulletin_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "bulletin/usage_chart.h"
#include "console/screen_layout.h"
#include "platform/failure.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using testing::barsOf;
using testing::callsOfADryRun;
using testing::chartBars;
using testing::ChartBars;
using testing::FaultyFileSystem;
using testing::leftoverTemporaries;
using testing::numberOfCall;
using testing::readFile;
using testing::rowText;
using testing::ScratchDirectory;
using testing::writeFile;

// `files` points at `real` unless a test redirects it. Whatever it is pointed at has to outlive
// the next write, since the writer takes the file system by reference.
struct Writer {
  CalendarDate day{1994, 12, 21};
  PosixFileSystem real;
  FileSystem* files = &real;
  TextConsole console;
  testing::StringSink notes;
  testing::FakeTicker ticker;
  std::vector<std::string> statusRowsShown;  // each time the screen was painted

  Writer() { console.clear(); }
  void write(const std::string& base, const UsageTallies& tallies = {}) {
    // The callback reads the row at the moment the writer asks for a paint. Looking at the console
    // afterwards would not do, because the later statuses overwrite the waiting text.
    writeBulletins(
        {*files, console, ticker, notes,
         [this] { statusRowsShown.push_back(rowText(console, screenLayout::statusRow)); }},
        base, [&](ChartVariant variant) { return chartLines(tallies, day, variant); });
  }
  // The file-system calls that writing `base` makes, in order.
  std::vector<std::string> callsOfAWrite(const std::string& base) {
    FaultyFileSystem watched(real);
    files = &watched;
    write(base);
    // `watched` is a local and goes away on return, so the pointer has to go back to `real` before
    // then.
    files = &real;
    return watched.callNames();
  }
  // Gives the message of the Failure, or the text "no failure" when the write succeeds, so that
  // tables of cases can hold either outcome as a plain string. Exceptions of other types pass
  // through and fail the test.
  std::string failure(const std::string& base) {
    try {
      write(base);
    } catch (const Failure& failure) {
      return failure.what();
    }
    return "no failure";
  }
};

TEST(WriteBulletins, BothBulletinsCompleteWithLeadLineAndLineEnds) {
  ScratchDirectory scratch;
  Writer writer;
  UsageTallies tallies{3, 1, 0, 70, 0, 0, 2};  // 73 blocks
  writer.write("TODAY", tallies);
  std::string colour = readFile("TODAY.ANS");
  std::string plain = readFile("TODAY.ASC");
  // The four bars add up to the blocks noted above: 3 + 1 + 67 + 2 = 73. Both variants must show
  // the same bars, although only one is drawn with colour sequences.
  const ChartBars bars =
      barsOf({{"Callers", 3}, {"C-Drops", 1}, {"Messages", 67}, {"New User", 2}});
  EXPECT_EQ(chartBars(colour), bars);
  EXPECT_EQ(chartBars(plain), bars);
  for (const std::string* bulletin : {&colour, &plain}) {
    EXPECT_EQ(bulletin->substr(0, 4), "\x01L\r\n");
    // The last 76 bytes are the credit text of 74 and its CR LF, so this also proves that nothing
    // follows the credit line. The next check rules out the DOS end-of-file byte, 0x1A, anywhere
    // in the bulletin.
    EXPECT_EQ(bulletin->substr(bulletin->size() - 76), std::string(bulletinCreditText) + "\r\n");
    EXPECT_EQ(bulletin->find('\x1a'), std::string::npos);
  }
  // The chart starts at offset 4, after the lead line's two bytes and its CR LF. The colour
  // bulletin opens with a ten-byte ANSI sequence where the plain one has only spaces.
  EXPECT_EQ(colour.substr(4, 10), "\x1b[1;31;40m");
  EXPECT_EQ(plain.substr(4, 23), std::string(23, ' '));
  EXPECT_TRUE(leftoverTemporaries(".").empty());
}

TEST(WriteBulletins, StatusLinesOnRow23) {
  ScratchDirectory scratch;
  Writer writer;
  writer.write("TODAY");
  std::string row = rowText(writer.console, 23);
  // The first status takes 21 columns and is followed by 8 blanks, so the second starts at column
  // 30; its 22 characters end at column 51.
  EXPECT_EQ(row.substr(0, 51), "WRITING ANSI BULLETIN        WRITING ASCII BULLETIN");
  EXPECT_EQ(writer.console.cell(23, 1), (Cell{'W', colour::yellow, colour::black}));
  EXPECT_EQ(writer.console.cell(23, 30), (Cell{'W', colour::yellow, colour::black}));
  // The writer ends the second status with an empty writeLine, which is what moves the cursor to
  // the start of row 24. Without it a failure's message would land on the status row.
  EXPECT_EQ(writer.console.row(), 24);
  EXPECT_EQ(writer.console.column(), 1);
}

// Writes `base` while another run holds its directory for `heldNs` on the
// writer's clock.
void writeWhileAnotherRunHolds(Writer& writer, const std::string& directory,
                               const std::string& base, std::int64_t heldNs) {
  // A flock lock belongs to the open file description, not to the process. This separate open
  // therefore conflicts with the writer's own lock just as another process would, without a fork.
  int otherRun = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(otherRun, LOCK_EX), 0);
  FaultyFileSystem watched(writer.real);
  const std::int64_t lettingGo = writer.ticker.now + heldNs;
  // The check runs before each of the writer's file-system calls and lets go at the first one made
  // at or after the deadline on the fake clock. Closing the only descriptor releases the lock;
  // setting it to -1 keeps later calls from closing a number that may have been reused.
  watched.beforeCall = [&](int) {
    if (otherRun >= 0 && writer.ticker.now >= lettingGo) {
      ::close(otherRun);
      otherRun = -1;
    }
  };
  writer.files = &watched;
  writer.write(base);
  writer.files = &writer.real;
}

// A directory's name is its maker's to choose: its control bytes would
// reach the sysop's terminal in the note and on the status row.
TEST(WriteBulletins, AWaitForAnotherRunNamesTheDirectoryInPrintableText) {
  ScratchDirectory scratch;
  const std::string directory = "gf\x1b[2J";
  std::filesystem::create_directory(directory);
  Writer writer;
  // A wait of one and a half seconds is over the limit for a note and is told in whole seconds,
  // rounded down to 1. It also passes just one whole second, hence a single painted status.
  writeWhileAnotherRunHolds(writer, directory, directory + "/today", 3 * nsPerSecond / 2);
  EXPECT_EQ(writer.notes.text,
            "tallyboard: waited 1 s for another run writing bulletins in gf?[2J\n");
  ASSERT_EQ(writer.statusRowsShown.size(), 1u);
  const std::string waiting = "WAITING 1 S FOR ANOTHER RUN WRITING BULLETINS IN gf?[2J";
  // One character more than the message is compared, so that text left directly behind it would be
  // caught.
  EXPECT_EQ(writer.statusRowsShown[0].substr(0, waiting.size() + 1), waiting + " ");
  EXPECT_EQ(readFile(directory + "/TODAY.ANS").substr(0, 2), "\x01L");
}

// Only a wait of more than a second is noted on stderr; the status row says
// so once a whole second has passed, and none of it is left afterwards, not
// even where the statuses that follow are shorter.
TEST(WriteBulletins, AWaitIsNotedOnlyWhenLongerThanASecond) {
  // The middle case is the boundary: a wait of exactly one second paints nothing and leaves no
  // note. Two and a half seconds paint the row twice, at 1 and at 2, and are noted as 2.
  const struct {
    std::int64_t heldNs;
    std::size_t statusShown;
    std::string note;
  } waits[] = {{nsPerSecond / 2, 0, ""},
               {nsPerSecond, 0, ""},
               {5 * nsPerSecond / 2, 2,
                "tallyboard: waited 2 s for another run writing bulletins in board-bulletins\n"}};
  const std::string statusesWritten = "WRITING ANSI BULLETIN        WRITING ASCII BULLETIN";
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.heldNs);
    ScratchDirectory scratch;
    // The long directory name matters: it makes the waiting text 64 columns wide, past the end of
    // both statuses and their padding. With a short name the statuses would cover it, and a
    // missing clearing of the row would go unnoticed.
    std::filesystem::create_directory("board-bulletins");
    Writer writer;
    writeWhileAnotherRunHolds(writer, "board-bulletins", "board-bulletins/today", wait.heldNs);
    EXPECT_EQ(writer.notes.text, wait.note);
    EXPECT_EQ(writer.statusRowsShown.size(), wait.statusShown);
    EXPECT_EQ(rowText(writer.console, screenLayout::statusRow),
              statusesWritten + std::string(80 - statusesWritten.size(), ' '))
        << "nothing of the wait is left beside the statuses";
  }
}

TEST(WriteBulletins, EarlierBulletinsHoldOnlyThisRunsBytes) {
  ScratchDirectory scratch;
  Writer writer;
  writer.write("FRESH");
  // One old file is far longer than the new bulletin and the other far shorter, so a leftover tail
  // or an append would show. FRESH, written with the same day and tallies, gives the bytes to
  // expect.
  writeFile("TODAY.ANS", std::string(20000, 'L'));
  writeFile("TODAY.ASC", "S");
  writer.write("TODAY");
  EXPECT_EQ(readFile("TODAY.ANS"), readFile("FRESH.ANS"));
  EXPECT_EQ(readFile("TODAY.ASC"), readFile("FRESH.ASC"));
}

TEST(WriteBulletins, LowerCaseDirectoryAndBulletinAreFound) {
  ScratchDirectory scratch;
  std::filesystem::create_directories("bbs/gfiles");
  writeFile("bbs/gfiles/today.ans", "old");
  Writer writer;
  // The base mixes both separators and is in capitals throughout, while the directories and one
  // bulletin exist in small letters. The existing bulletin keeps its name; the missing one is
  // created in capitals.
  writer.write("BBS\\GFILES/TODAY");
  EXPECT_EQ(readFile("bbs/gfiles/today.ans").substr(0, 2), "\x01L");
  EXPECT_TRUE(std::filesystem::exists("bbs/gfiles/TODAY.ASC"))
      << "a new bulletin takes the name given";
  EXPECT_FALSE(std::filesystem::exists("BBS"));
  EXPECT_FALSE(std::filesystem::exists("bbs/gfiles/TODAY.ANS"));
}

// The name in capitals is the exact one: of both, the small letters wait.
TEST(WriteBulletins, OfABulletinInBothCasesTheOneInCapitalsIsReplaced) {
  ScratchDirectory scratch;
  writeFile("today.ans", "old small");
  writeFile("TODAY.ANS", "old capitals");
  Writer writer;
  writer.write("TODAY");
  EXPECT_EQ(readFile("TODAY.ANS").substr(0, 2), "\x01L");
  EXPECT_EQ(readFile("today.ans"), "old small");
}

TEST(WriteBulletins, ANewBulletinTakesItsNameWithOnlyTheLettersAToZInCapitals) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("gfiles");
  Writer writer;
  writer.write("gfiles/caf\xe9-\xe4");
  // The bytes 0xE9 and 0xE4 must come through unchanged. A capitalisation that depended on the
  // locale could alter them and so write to another name.
  EXPECT_TRUE(std::filesystem::exists("gfiles/CAF\xe9-\xe4.ANS"));
  EXPECT_TRUE(std::filesystem::exists("gfiles/CAF\xe9-\xe4.ASC"));
}

// What the sysop typed, not the capitals the bulletin gets: the typed name
// is the one to look for.
// Of two directories that differ only in case, the one typed.
TEST(WriteBulletins, ADirectoryNamedExactlyAsTypedComesFirst) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("gf");
  std::filesystem::create_directory("GF");
  Writer writer;
  writer.write("gf/today");
  EXPECT_TRUE(std::filesystem::exists("gf/TODAY.ANS"));
  EXPECT_FALSE(std::filesystem::exists("GF/TODAY.ANS"));
  // No entry is spelled "Gf", so the choice falls to byte order, in which "GF" comes before "gf".
  writer.write("Gf/today");
  EXPECT_TRUE(std::filesystem::exists("GF/TODAY.ANS")) << "byte order among the others";
}

std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // A directory is iterated in no particular order, so the names are sorted for comparison.
  // Capitals sort before small letters, which is why a case below expects AZ.ASC ahead of az.ans.
  std::sort(names.begin(), names.end());
  return names;
}

// The first and the last letter, in the directory's name and the bulletin's.
TEST(WriteBulletins, NamesFromAToZAreMatchedInAnyCase) {
  struct Case {
    const char* directory;
    const char* existing;  // a bulletin of an earlier run, or ""
    const char* typed;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"zaz", "", "ZAZ/az", {"AZ.ANS", "AZ.ASC"}},
      {"ZAZ", "", "zaz/today", {"TODAY.ANS", "TODAY.ASC"}},
      {"gf", "az.ans", "gf/az", {"AZ.ASC", "az.ans"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchDirectory scratch;
    std::filesystem::create_directory(c.directory);
    if (*c.existing) writeFile(std::filesystem::path(c.directory) / c.existing, "old");
    EXPECT_EQ(Writer().failure(c.typed), "no failure");
    // Finding the original directory alone shows that the typed spelling was matched and did not
    // lead to a second directory.
    EXPECT_EQ(namesIn("."), std::vector<std::string>{c.directory});
    const std::vector<std::string> names = namesIn(c.directory);
    EXPECT_EQ(names, c.written);
    for (const std::string& name : names)
      EXPECT_EQ(readFile(std::filesystem::path(c.directory) / name).substr(0, 2), "\x01L") << name;
  }
}

TEST(WriteBulletins, FailuresOnTheWayNameThePathAsGiven) {
  ScratchDirectory scratch;
  std::filesystem::create_directories("board/gf");
  std::filesystem::current_path("board");
  Writer writer;
  EXPECT_EQ(writer.failure("../nodir/today"),
            "Cannot create a file in directory ../nodir: No such file or directory.");
  // The backslash is shown as "/" because the message joins the parts that were walked. "gf"
  // exists and is matched, while "Sub" does not and stays as typed.
  EXPECT_EQ(writer.failure("gf/Sub\\today"),
            "Cannot create a file in directory gf/Sub: No such file or directory.");
  EXPECT_EQ(writer.failure("../gf/"), "No bulletin name after the directory ../gf/.");
  writeFile("afile", "");
  EXPECT_EQ(writer.failure("afile/today"),
            "Cannot create a file in directory afile: Not a directory.");
  // The link points to itself, so following it can never end. The base is typed in small letters,
  // but the message has the capitals of the name that was matched.
  std::filesystem::create_symlink("LOOP.ANS", "LOOP.ANS");
  EXPECT_EQ(writer.failure("loop"),
            "Cannot write bulletin LOOP.ANS: Too many levels of symbolic links.");
}

// The root directory refused, so that nothing is written there: the
// message says where the walk began.
class RootRefused : public PosixFileSystem {
 public:
  // Errors come back as a negative errno value, the convention that this override has to keep.
  // Only an open of "/" itself is refused; other opens go to the real file system.
  int openAt(int directoryFd, const std::string& name, int flags, mode_t mode) override {
    if (directoryFd == AT_FDCWD && name == "/") return -EACCES;
    return PosixFileSystem::openAt(directoryFd, name, flags, mode);
  }
};

TEST(WriteBulletins, AnAbsoluteBaseStartsAtTheRootWhateverItsSeparator) {
  ScratchDirectory scratch;
  // Either separator in front makes the first part empty, which marks the base as absolute. With a
  // directory after it the message still names "/", since the walk stops before it reaches gfiles.
  for (const char* base : {"/today", "\\today", "/gfiles/today"}) {
    Writer writer;
    RootRefused files;
    writer.files = &files;
    EXPECT_EQ(writer.failure(base), "Cannot create a file in directory /: Permission denied.")
        << base;
  }
  // Had a leading separator been dropped, the base would count as relative and the bulletin would
  // turn up here.
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
}

TEST(WriteBulletins, FailuresNameTheBulletinAndLeaveTheOldOnesAlone) {
  ScratchDirectory scratch;
  writeFile("TODAY.ANS", "old colour");
  writeFile("TODAY.ASC", "old plain");
  std::filesystem::create_directory("DIR.ANS");
  Writer writer;
  EXPECT_EQ(writer.failure("NOPE/TODAY"),
            "Cannot create a file in directory NOPE: No such file or directory.");
  // The directory DIR.ANS is matched like any other entry and refused only afterwards, so the
  // message names the bulletin and not a directory on the way.
  EXPECT_EQ(writer.failure("DIR"), "Cannot write bulletin DIR.ANS: Is a directory.");
  EXPECT_EQ(writer.failure(""), "No bulletin name given.");
  EXPECT_EQ(writer.failure("BBS/"), "No bulletin name after the directory BBS/.");
  EXPECT_EQ(writer.failure("C:\\BBS\\"), "No bulletin name after the directory C:\\BBS\\.");
  EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
  EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
  EXPECT_TRUE(leftoverTemporaries(".").empty());
}

TEST(WriteBulletins, ARelativeLinkIsFollowedFromTheDirectoryItIsIn) {
  ScratchDirectory scratch;
  std::filesystem::create_directories("gfiles/real");
  std::filesystem::create_directory("real");
  writeFile("gfiles/real/today.ans", "old colour");
  // This decoy is what the link's text would reach from the working directory. The right target is
  // the one under gfiles, where the link itself lies.
  writeFile("real/today.ans", "not the board's");
  std::filesystem::create_symlink("real/today.ans", "gfiles/TODAY.ANS");
  Writer writer;
  writer.write("GFILES/TODAY");
  EXPECT_EQ(readFile("gfiles/real/today.ans").substr(0, 2), "\x01L");
  EXPECT_EQ(readFile("real/today.ans"), "not the board's");
  // The new file is renamed over the link's target, in the target's directory, so the link itself
  // stays.
  EXPECT_TRUE(std::filesystem::is_symlink("gfiles/TODAY.ANS"));
}

// A link's text is taken as the kernel would take it: from the root when
// absolute, its names in their own case, and as long a chain as it follows.
TEST(WriteBulletins, ALinkOnTheWayIsFollowedAsTheKernelWould) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // link, its text
    std::string failure;                                     // none: written in gfiles
  };
  // "ABSOLUTE" stands for the path of gfiles inside the scratch directory, which is not known
  // until the loop below creates one for each case. The second case shows that a link's text is
  // not matched regardless of case, unlike a typed name.
  std::vector<Case> cases{
      {"absolute", {{"link", "ABSOLUTE"}}, "no failure"},
      {"in another case",
       {{"link", "GFILES"}},
       "Cannot create a file in directory GFILES: No such file or directory."},
      {"40 long", {}, "no failure"},
      {"41 long", {}, "Cannot write bulletin link/TODAY.ANS: Too many levels of symbolic links."},
  };
  // Counting for 40: "link" leads to hop1, hop1 to hop38 each lead to the next, and hop39 leads to
  // gfiles, which makes 1 + 38 + 1 = 40 links. Linux follows at most 40 in one lookup, so 41 must
  // be refused.
  for (int length : {40, 41}) {
    auto& links = cases[length == 40 ? 2 : 3].links;
    links.push_back({"link", "hop1"});
    for (int hop = 1; hop < length - 1; ++hop)
      links.push_back({"hop" + std::to_string(hop), "hop" + std::to_string(hop + 1)});
    links.push_back({"hop" + std::to_string(length - 1), "gfiles"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    std::filesystem::create_directory("gfiles");
    for (const auto& [link, text] : c.links)
      std::filesystem::create_symlink(
          text == "ABSOLUTE" ? (scratch.path() / "gfiles").string() : text, link);
    Writer writer;
    EXPECT_EQ(writer.failure("link/today"), c.failure);
    EXPECT_EQ(std::filesystem::exists("gfiles/TODAY.ANS"), c.failure == "no failure");
  }
}

// Only what is on the disk may be renamed into place: a crash right after
// a rename must not leave an empty bulletin.
TEST(WriteBulletins, EachTemporaryIsFlushedToDiskBeforeAnyRename) {
  ScratchDirectory scratch;
  std::vector<std::string> calls = Writer().callsOfAWrite("TODAY");
  // Searching backwards and taking base() gives the position just after the last write. The writer
  // fills both temporaries before it finishes either, so the flushes of both fall in the range
  // that is compared.
  auto lastWrite = std::find(calls.rbegin(), calls.rend(), "write").base();
  std::vector<std::string> after(lastWrite, calls.end());
  EXPECT_EQ(after,
            (std::vector<std::string>{"fsync", "close", "fsync", "close", "renameAt", "renameAt",
                                      "fsync", "closeLookup", "closeLookup", "closeLookup"}))
      << "the directory flushed once, after both renames";
}

// A bulletin linked into another directory is renamed there: both
// directories are flushed, each once.
TEST(WriteBulletins, EachDirectoryARenameHappenedInIsFlushed) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("real");
  writeFile("real/today.ans", "old colour");
  std::filesystem::create_symlink("real/today.ans", "TODAY.ANS");
  std::vector<std::string> calls = Writer().callsOfAWrite("TODAY");
  auto lastRename = std::find(calls.rbegin(), calls.rend(), "renameAt").base();
  // TODAY.ANS is renamed inside "real" and the new TODAY.ASC in the scratch directory itself,
  // which gives two directories to flush.
  EXPECT_EQ(std::count(lastRename, calls.end(), "fsync"), 2);
  EXPECT_EQ(readFile("real/today.ans").substr(0, 2), "\x01L");
}

// The board's own bulletins, with the one call failing that would replace each.
TEST(WriteBulletins, AFailedRenameLeavesEachBulletinWholeOldOrNew) {
  for (int renameToFail : {1, 2}) {
    SCOPED_TRACE("rename " + std::to_string(renameToFail));
    ScratchDirectory scratch;
    writeFile("TODAY.ANS", "old colour");
    writeFile("TODAY.ASC", "old plain");
    PosixFileSystem real;
    // The dry run finds out which call in the sequence is the wanted rename. It really writes, so
    // it also yields the new colour bulletin, and the old contents have to be put back before the
    // faulty run for the call numbers to match.
    auto calls = callsOfADryRun(real, [](FileSystem& files) {
      Writer counting;
      counting.files = &files;
      counting.write("TODAY");
    });
    const std::string newColour = readFile("TODAY.ANS");
    const int call = numberOfCall(calls, "renameAt", renameToFail);
    writeFile("TODAY.ANS", "old colour");
    writeFile("TODAY.ASC", "old plain");

    Writer writer;
    FaultyFileSystem faulty(writer.real, call);
    writer.files = &faulty;
    EXPECT_THROW(writer.write("TODAY"), Failure);
    // The colour bulletin is renamed first. If that fails, both stay old; if the second rename
    // fails, the colour one is already new and the plain one still old. Neither is ever partial.
    EXPECT_EQ(readFile("TODAY.ANS"), renameToFail == 1 ? "old colour" : newColour);
    EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
    EXPECT_TRUE(leftoverTemporaries(".").empty());
  }
}

}  // namespace
}  // namespace tallyboard
