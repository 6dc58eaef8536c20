/*
 * Checks how log bytes are split into lines by writing real files into a scratch directory and
 * reading them back through atEnd(), readLine() and close(), in the order the reader needs. Two
 * tables pair contents with the lines expected: one for the line end rules, one for data with
 * holes between. File systems derived from PosixFileSystem count the bytes and seeks, or refuse to
 * seek, so that the tests see how the lines were reached as well as what they are. Single tests
 * cover buffer edges, the length limit and read errors.
 */
#include "logscan/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/sparse_file.h"

namespace tallyboard {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines readLinesOf(FileSystem& files, const std::string& name) {
  // With the default LogReads the reader looks for holes in whatever file it is given, dense ones
  // too. No progress is attached, so it never goes into waitForLog().
  LogLineReader reader(files, files.openAt(AT_FDCWD, name, O_RDONLY, 0), name);
  // Holds copies: a view from readLine() may point into the buffer, which the next atEnd() can
  // refill.
  Lines lines;
  while (!reader.atEnd()) lines.emplace_back(reader.readLine());
  EXPECT_TRUE(reader.atEnd()) << "stays at the end";
  reader.close();
  return lines;
}

// The file name matters to the callers that compare a Failure's text, since the reader puts it
// into its messages.
Lines readAllLines(const std::string& content) {
  testing::ScratchDirectory scratch;
  testing::writeFile("122194.LOG", content);
  PosixFileSystem files;
  return readLinesOf(files, "122194.LOG");
}

// `content` is a std::string so that it can hold NULs. A case with a NUL in it needs the `s`
// suffix, as a plain literal would be cut at the first one.
struct LineCase {
  const char* name;
  std::string content;
  Lines lines;
};

// Stable test names: the case's name, not its bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, SplitsContentIntoLines) {
  EXPECT_EQ(readAllLines(GetParam().content), GetParam().lines);
}

// One case traced: in "x\ra\n\r\rb" the CR after x settles that CRs end lines. The LF after a is
// then text, and so is the CR right after it, but that CR clears afterTextLineFeed, so the second
// CR ends the line: "x", "a\n\r", "b". Cases for CR rules that contain a bare LF start with a line
// ended by CR, because an LF met first would switch the whole log to LF line ends.
INSTANTIATE_TEST_SUITE_P(
    LogLineReader, LineRules,
    ::testing::Values(
        LineCase{"empty", "", {}}, LineCase{"firstByteEndOfFile", "\x1a++ logon\r\n", {}},
        LineCase{"crLf", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        LineCase{"lastLineWithoutLineEnd", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
        LineCase{"crAlone", "one\rtwo\rthree\r", {"one", "two", "three"}},
        // Once the first line end is a CR, an LF not right after one is text.
        LineCase{"lfAloneIsText", "x\rone\ntwo\nthree\n", {"x", "one\ntwo\nthree\n"}},
        LineCase{"lfCrIsText", "x\rone\n\rtwo\n\r", {"x", "one\n\rtwo\n\r"}},
        LineCase{"lfLfCrIsText", "x\ra\n\n\rb\r", {"x", "a\n\n\rb"}},
        LineCase{"crAfterTextCrEnds", "x\ra\n\r\rb", {"x", "a\n\r", "b"}},
        LineCase{"crCrLfGivesEmptyLine", "one\r\r\ntwo\r\n", {"one", "", "two"}},
        LineCase{"crLfCrIsAnEmptyLine", "one\r\n\r", {"one", ""}},
        LineCase{"lfAtLineStartAfterCrLf", "one\r\n\ntwo\r", {"one", "\ntwo"}},
        LineCase{"nulDropped", "+\0+\r\n"s, {"++"}},
        LineCase{"nulBetweenLfAndCrLetsCrEnd", "x\ra\n\0\rb"s, {"x", "a\n", "b"}},
        LineCase{"nulOnlyLine", "\0\0"s, {""}},
        LineCase{"nulRunUpToTheLastFewBytes", std::string(16, '\0') + "++\r", {"++"}},
        LineCase{"crNulLfLeavesLfAsText", "a\r\0\nb\r"s, {"a", "\nb"}},
        LineCase{"endOfFileEndsLastLine", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
        LineCase{"endOfFileRightAfterCr", "one\r\x1a\n", {"one"}},
        LineCase{"highBytesAndTabsKept", "\t\xb1\xff x\r\n", {"\t\xb1\xff x"}},
        // The first line end an LF with no CR before it: LF line ends.
        LineCase{"lfEnds", "one\ntwo\nthree\n", {"one", "two", "three"}},
        LineCase{"lfEndsAfterANul", "one\0\ntwo\n"s, {"one", "two"}},
        LineCase{"lfEndsTakeTheCrBefore", "one\ntwo\r\nthree", {"one", "two", "three"}},
        LineCase{"lfEndsKeepOtherCrs", "\n\ra\rb\r\r\nc\r", {"", "\ra\rb\r", "c\r"}},
        LineCase{"lfEndsKeepACrBeforeANul", "a\nb\r\0\nc\r\0"s, {"a", "b\r", "c\r"}},
        LineCase{"lfEndsEmptyLines", "\n\n\r\n", {"", "", ""}},
        LineCase{"lfEndsStopAtEndOfFile", "a\nb\r\x1a\nc\n", {"a", "b\r"}},
        LineCase{"lfEndsStopAtEndOfFileBeforeAnLf", "a\nb\x1a\nc\n", {"a", "b"}},
        LineCase{"crFirstKeepsCrEnds", "a\r\nb\nc\r", {"a", "b\nc"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogLineReader, LinesAcrossBufferBoundariesAreWhole) {
  // Lines of every length around the reader's 64 KiB buffer, CR LF split across it included.
  std::string content;
  Lines expected;
  // Neighbouring lines differ in letter and length, so a piece joined to the wrong line shows up.
  // The first 65 lines take 65320 bytes, so a full first buffer ends 216 bytes into the next line,
  // which has to be put together by append() instead of being handed out in place.
  for (int i = 0; content.size() < 3 * 65536; ++i) {
    expected.push_back(
        std::string(static_cast<std::size_t>(1000 + i % 7), static_cast<char>('a' + i % 26)));
    content += expected.back() + "\r\n";
  }
  EXPECT_EQ(readAllLines(content), expected);
}

TEST(LogLineReader, LineOfTheLimitIsReadAndOneByteMoreFails) {
  std::string longest(maxLineBytes, 'x');
  EXPECT_EQ(readAllLines("a\r\n" + longest + "\r\nb"), (Lines{"a", longest, "b"}));
  // 32765 x and one y make exactly 32766 bytes; the three NULs between them would go over the
  // limit if they were counted.
  EXPECT_EQ(readAllLines(std::string(maxLineBytes - 1, 'x') + "\0\0\0y"s).at(0).size(),
            maxLineBytes)
      << "dropped NULs do not count";
  try {
    // At 32767 bytes the line is refused by the fast path's length check and reaches append(),
    // which throws.
    readAllLines(longest + "x\r\n");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Log file 122194.LOG has a line longer than 32766 bytes.");
  }
  // The opening CR LF makes every later LF text, so 32767 of them pile up in one line.
  EXPECT_THROW(readAllLines("\r\n" + std::string(maxLineBytes, '\n') + "\n"), Failure)
      << "LF-only lines join up after a CR";
  EXPECT_EQ(readAllLines("a\n" + longest + "\r\nb").at(1), longest) << "the CR is the line end's";
  // Here the LF is the last byte in the buffer, so the fast path, which wants one more byte after
  // it, leaves the line to readToLineFeed().
  EXPECT_EQ(readAllLines("a\n" + longest + "\n").at(1), longest);
  // Only the CR right before the LF belongs to the line end; the one before it is text and becomes
  // byte 32767.
  EXPECT_THROW(readAllLines("a\n" + longest + "\r\r\n"), Failure);
  EXPECT_THROW(readAllLines("a\n" + longest + "x\n"), Failure);
  EXPECT_THROW(readAllLines("a\r\0\n"s + longest + "\r"), Failure)
      << "the LF after CR NUL is a byte of the next line";
}

// The log's bytes that a read brought in, all told, and the seeks.
struct CountedReads : PosixFileSystem {
  ssize_t read(int fd, void* buffer, size_t size) override {
    ssize_t count = PosixFileSystem::read(fd, buffer, size);
    // An error comes back as a negative count and must not lower the total.
    if (count > 0) bytesRead += count;
    return count;
  }
  off_t seek(int fd, off_t offset, int whence) override {
    ++seeks;
    return PosixFileSystem::seek(fd, offset, whence);
  }
  off_t bytesRead = 0;
  int seeks = 0;
};

// `size` is the length of the whole file and each piece is an offset with its bytes. What lies
// between the pieces, or after the last one, is left as holes.
struct SparseCase {
  const char* name;
  off_t size;
  std::vector<testing::Piece> pieces;
  Lines lines;
};

void PrintTo(const SparseCase& c, std::ostream* out) { *out << c.name; }

class SparseLogs : public ::testing::TestWithParam<SparseCase> {};

// A hole reads as NULs: its lines are those of the same bytes with the
// NULs written out, though only the data is read.
TEST_P(SparseLogs, ReadAsTheirNulsWouldBeWhileOnlyTheDataIsRead) {
  const SparseCase& c = GetParam();
  testing::ScratchDirectory scratch;
  std::string noHoles = testing::writeSparseFile("SPARSE.LOG", c.size, c.pieces);
  if (!noHoles.empty()) GTEST_SKIP() << noHoles;
  CountedReads files;
  EXPECT_EQ(readLinesOf(files, "SPARSE.LOG"), c.lines);
  // The bound is the space allotted, not the length of the pieces: data is found in whole blocks,
  // so some NULs around a piece are read as well.
  EXPECT_LE(files.bytesRead, testing::allocatedBytes("SPARSE.LOG"));
  // Leaves out the gibibyte case, whose NULs would all have to be written and read.
  if (c.size <= 1 << 20) {
    EXPECT_EQ(readAllLines(testing::denseContent(c.size, c.pieces)), c.lines) << "NULs written";
  }
}

// Far enough apart for a hole between them on any file system.
constexpr off_t apart = 1 << 16;

// The one NUL that refill() puts in for a hole decides several cases. In holeBetweenCrAndLf it
// stands between the CR and the LF, so the LF is text and the second line is "\nb"; without it the
// LF would be taken with the CR and leave "b". In holeLastIsAnEmptyLine the NULs after "a\r\n" are
// still bytes to atEnd(), so one more line is read, and it is empty.
INSTANTIATE_TEST_SUITE_P(
    LogLineReader, SparseLogs,
    ::testing::Values(SparseCase{"markerAcrossAHole",
                                 3 * apart + 7,
                                 {{apart - 12, "++ a\r\n   Hu"}, {3 * apart, "ng up\r\n"}},
                                 {"++ a", "   Hung up"}},
                      SparseCase{"holeBetweenCrAndLf",
                                 2 * apart + 3,
                                 {{apart - 2, "a\r"}, {2 * apart, "\nb\r"}},
                                 {"a", "\nb"}},
                      SparseCase{"holeBetweenLfAndCr",
                                 2 * apart + 3,
                                 {{0, "x\r"}, {apart - 2, "a\n"}, {2 * apart, "\rb\r"}},
                                 {"x", "a\n", "b"}},
                      SparseCase{"holeBetweenCrAndLfOfLfEnds",
                                 2 * apart + 3,
                                 {{0, "x\n"}, {apart - 2, "a\r"}, {2 * apart, "\nb\n"}},
                                 {"x", "a\r", "b"}},
                      SparseCase{"holeFirst", 2 * apart + 6, {{2 * apart, "++ a\r\n"}}, {"++ a"}},
                      SparseCase{"holeLastIsAnEmptyLine", 2 * apart, {{0, "a\r\n"}}, {"a", ""}},
                      SparseCase{"holeBeforeTheEndOfContent",
                                 3 * apart + 3,
                                 {{0, "a\r\n"}, {2 * apart, "\x1a"}, {3 * apart, "b\r\n"}},
                                 {"a", ""}},
                      SparseCase{"longestLineAcrossAHole",
                                 2 * apart + maxLineBytes / 2 + 2,
                                 {{apart - maxLineBytes / 2, std::string(maxLineBytes / 2, 'x')},
                                  {2 * apart, std::string(maxLineBytes / 2, 'x') + "\r\n"}},
                                 {std::string(maxLineBytes, 'x')}},
                      SparseCase{"holeOfAGibibyte",
                                 (off_t{1} << 30) + 6,
                                 {{0, "++ a\r\n"}, {off_t{1} << 30, "++ b\r\n"}},
                                 {"++ a", "++ b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// As on a file system without SEEK_DATA: every byte is read, holes too.
struct HolesUntold : CountedReads {
  // The first -EINVAL makes the reader give up on holes, and it then reads on from where the
  // descriptor stands without another seek.
  off_t seek(int, off_t, int) override {
    ++seeks;
    return -EINVAL;
  }
};

TEST(LogLineReader, WhereHolesCannotBeToldTheLogIsReadWhole) {
  testing::ScratchDirectory scratch;
  const std::vector<testing::Piece> pieces = {{apart - 2, "a\r"}, {2 * apart, "\nb\r"}};
  std::string noHoles = testing::writeSparseFile("SPARSE.LOG", 2 * apart + 3, pieces);
  if (!noHoles.empty()) GTEST_SKIP() << noHoles;
  HolesUntold files;
  EXPECT_EQ(readLinesOf(files, "SPARSE.LOG"), (Lines{"a", "\nb"}));
  EXPECT_EQ(files.bytesRead, 2 * apart + 3);
  // Must come before the next file is read: a new reader asks again and adds to the same count.
  EXPECT_EQ(files.seeks, 1) << "asked once";
  testing::writeFile("EMPTY.LOG", "");
  EXPECT_EQ(readLinesOf(files, "EMPTY.LOG"), Lines{});
}

// Where the data goes on, the reader asks again only at its end.
TEST(LogLineReader, ALogWithoutHolesIsAskedWhereItsDataIsOnlyAtItsEnd) {
  testing::ScratchDirectory scratch;
  std::string content;
  while (content.size() < (4 << 20)) content += "++ (0012) user42 Logon 3 - Node 1\r\n";
  testing::writeFile("DENSE.LOG", content);
  CountedReads files;
  // The repeated line is 35 bytes long with its CR LF.
  EXPECT_EQ(readLinesOf(files, "DENSE.LOG").size(), content.size() / 35);
  EXPECT_EQ(files.bytesRead, static_cast<off_t>(content.size()));
  // A single run of data takes three seeks to find its start and end and go back, and two more at
  // the end of the file. The limit leaves room for a file system that reports a few runs, yet is
  // far below one question per read.
  EXPECT_LT(files.seeks, 16) << "in " << content.size() / 65536 << " reads";
}

TEST(LogLineReader, ALineOneByteTooLongAcrossAHoleFails) {
  testing::ScratchDirectory scratch;
  // 16383 bytes before the hole and 16384 after it make 32767, one more than
  // longestLineAcrossAHole holds.
  const std::string half(maxLineBytes / 2, 'x');
  std::string noHoles = testing::writeSparseFile(
      "SPARSE.LOG", 2 * apart + maxLineBytes,
      {{apart - static_cast<off_t>(half.size()), half}, {2 * apart, half + "x\r\n"}});
  if (!noHoles.empty()) GTEST_SKIP() << noHoles;
  PosixFileSystem files;
  EXPECT_THROW(readLinesOf(files, "SPARSE.LOG"), Failure);
}

TEST(LogLineReader, ReadErrorIsAFailureNamingTheLog) {
  testing::ScratchDirectory scratch;
  std::filesystem::create_directory("122194.LOG");
  PosixFileSystem files;
  // A directory can be opened for reading, so making the reader succeeds; the error appears only
  // when atEnd() first fills the buffer.
  LogLineReader reader(files, files.openAt(AT_FDCWD, "122194.LOG", O_RDONLY, 0), "122194.LOG");
  try {
    reader.atEnd();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Cannot read log file 122194.LOG: Is a directory.");
  }
}

}  // namespace
}  // namespace tallyboard
