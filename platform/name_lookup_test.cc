/*
 * Checks the lookup against real files, and the letter-case and path helpers on plain strings. The
 * lookups use AT_FDCWD, so they rely on the scratch directory being the working one.
 */
#include "platform/name_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

TEST(FindEntry, ExactNameFirstThenAnyCaseOfAsciiLetters) {
  testing::ScratchDirectory scratch;
  for (const char* name : {"122194.log", "today.Ans", "TODAY.ANS", "\xc4x.asc"})
    testing::writeFile(name, "");
  PosixFileSystem files;
  EXPECT_EQ(findEntry(files, AT_FDCWD, "TODAY.ANS", "x"), "TODAY.ANS");
  // No exact match here, so both spellings compete: 'T' (0x54) sorts before 't' (0x74).
  EXPECT_EQ(findEntry(files, AT_FDCWD, "today.ans", "x"), "TODAY.ANS")
      << "byte order decides among several";
  EXPECT_EQ(findEntry(files, AT_FDCWD, "122194.LOG", "x"), "122194.log");
  EXPECT_EQ(findEntry(files, AT_FDCWD, "\xc4X.ASC", "x"), "\xc4x.asc");
  // In Latin-1 these bytes are one letter in two cases, but inCapitals leaves both alone, so the
  // keys differ.
  EXPECT_EQ(findEntry(files, AT_FDCWD, "\xe4x.asc", "x"), std::nullopt)
      << "only ASCII letters have a case";
  EXPECT_EQ(findEntry(files, AT_FDCWD, "122194.LO", "x"), std::nullopt);
  int missing = ::open("122194.log", O_RDONLY | O_CLOEXEC);
  // With a regular file as the directory, stat and listing both give ENOTDIR, which counts as no
  // entry.
  EXPECT_EQ(findEntry(files, missing, "x", "x"), std::nullopt) << "not a directory";
  ::close(missing);
}

// Only A to Z and a to z, not the bytes beside them, nor any other letter.
TEST(LetterCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(inCapitals("@AZ[`az{\xe4"), "@AZ[`AZ{\xe4");
  EXPECT_EQ(inSmallLetters("@AZ[`az{\xc4"), "@az[`az{\xc4");
}

TEST(JoinPath, KeepsRootAndCurrentDirectoryPlain) {
  EXPECT_EQ(joinPath("", "a"), "a");
  EXPECT_EQ(joinPath(".", "a"), "a");
  EXPECT_EQ(joinPath("/", "a"), "/a");
  EXPECT_EQ(joinPath("x/y", "a"), "x/y/a");
}

}  // namespace
}  // namespace tallyboard
