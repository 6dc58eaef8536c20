#include "platform/name_lookup.h"

#include <gtest/gtest.h>

#include "tests/testing/fake_services.h"

namespace tallyboard {
namespace {

TEST(FindEntry, ExactNameFirstThenAnyCaseOfAsciiLetters) {
  testing::ScratchDirectory scratch;
  for (const char* name : {"122194.log", "today.Ans", "TODAY.ANS", "\xc4x.asc"}) testing::writeFile(name, "");
  PosixFileSystem files;
  EXPECT_EQ(findEntry(files, ".", "TODAY.ANS"), "TODAY.ANS");
  EXPECT_EQ(findEntry(files, "", "today.ans"), "TODAY.ANS") << "byte order decides among several";
  EXPECT_EQ(findEntry(files, ".", "122194.LOG"), "122194.log");
  EXPECT_EQ(findEntry(files, ".", "\xc4X.ASC"), "\xc4x.asc");
  EXPECT_EQ(findEntry(files, ".", "\xe4x.asc"), std::nullopt) << "only ASCII letters have a case";
  EXPECT_EQ(findEntry(files, ".", "122194.LO"), std::nullopt);
  EXPECT_EQ(findEntry(files, "missing", "x"), std::nullopt);
}

TEST(JoinPath, KeepsRootAndCurrentDirectoryPlain) {
  EXPECT_EQ(joinPath("", "a"), "a");
  EXPECT_EQ(joinPath(".", "a"), "a");
  EXPECT_EQ(joinPath("/", "a"), "/a");
  EXPECT_EQ(joinPath("x/y", "a"), "x/y/a");
  EXPECT_EQ(parentDirectory("a"), ".");
  EXPECT_EQ(parentDirectory("/a"), "/");
  EXPECT_EQ(parentDirectory("x/y/a"), "x/y");
}

}  // namespace
}  // namespace tallyboard
