#include "logscan/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines readAllLines(const std::string& content) {
  testing::ScratchDirectory scratch;
  testing::writeFile("122194.LOG", content);
  PosixFileSystem files;
  LogLineReader reader(files, files.openAt(AT_FDCWD, "122194.LOG", O_RDONLY, 0), "122194.LOG");
  Lines lines;
  while (!reader.atEnd()) lines.emplace_back(reader.readLine());
  EXPECT_TRUE(reader.atEnd()) << "stays at the end";
  reader.close();
  return lines;
}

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

INSTANTIATE_TEST_SUITE_P(
    LogLineReader, LineRules,
    ::testing::Values(
        LineCase{"empty", "", {}}, LineCase{"firstByteEndOfFile", "\x1a++ logon\r\n", {}},
        LineCase{"crLf", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        LineCase{"lastLineWithoutLineEnd", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
        LineCase{"crAlone", "one\rtwo\rthree\r", {"one", "two", "three"}},
        LineCase{"lfAloneIsText", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
        LineCase{"lfCrIsText", "one\n\rtwo\n\r", {"one\n\rtwo\n\r"}},
        LineCase{"lfLfCrIsText", "a\n\n\rb\r", {"a\n\n\rb"}},
        LineCase{"crAfterTextCrEnds", "a\n\r\rb", {"a\n\r", "b"}},
        LineCase{"crCrLfGivesEmptyLine", "one\r\r\ntwo\r\n", {"one", "", "two"}},
        LineCase{"crLfCrIsAnEmptyLine", "one\r\n\r", {"one", ""}},
        LineCase{"lfAtLineStartAfterCrLf", "one\r\n\ntwo\r", {"one", "\ntwo"}},
        LineCase{"nulDropped", "+\0+\r\n"s, {"++"}},
        LineCase{"nulBetweenLfAndCrLetsCrEnd", "a\n\0\rb"s, {"a\n", "b"}},
        LineCase{"nulOnlyLine", "\0\0"s, {""}},
        LineCase{"crNulLfLeavesLfAsText", "a\r\0\nb\r"s, {"a", "\nb"}},
        LineCase{"endOfFileEndsLastLine", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
        LineCase{"endOfFileRightAfterCr", "one\r\x1a\n", {"one"}},
        LineCase{"highBytesAndTabsKept", "\t\xb1\xff x\r\n", {"\t\xb1\xff x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogLineReader, LinesAcrossBufferBoundariesAreWhole) {
  // Lines of every length around the reader's 64 KiB buffer, CR LF split across it included.
  std::string content;
  Lines expected;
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
  EXPECT_EQ(readAllLines(std::string(maxLineBytes - 1, 'x') + "\0\0\0y"s).at(0).size(),
            maxLineBytes)
      << "dropped NULs do not count";
  try {
    readAllLines(longest + "x\r\n");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Log file 122194.LOG has a line longer than 32766 bytes.");
  }
  EXPECT_THROW(readAllLines(std::string(maxLineBytes, '\n') + "\n"), Failure)
      << "LF-only lines join up";
  EXPECT_THROW(readAllLines("a\r\0\n"s + longest + "\r"), Failure)
      << "the LF after CR NUL is a byte of the next line";
}

TEST(LogLineReader, ReadErrorIsAFailureNamingTheLog) {
  testing::ScratchDirectory scratch;
  std::filesystem::create_directory("122194.LOG");
  PosixFileSystem files;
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
