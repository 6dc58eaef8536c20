/*
 * Runs bulletinBaseFrom over a table of argument lists and compares the exact string.
 */
#include "driver/bulletin_base.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

TEST(BulletinBase, JoinsArgumentsAndSkipsLeadingBlanksAsTyped) {
  struct Case {
    std::vector<std::string> arguments;
    std::string base;
  };
  // Only blanks at the very front go: the trailing one in "words " stays, and so does a leading
  // tab.
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{"today"}, "today"},
           {{"  today"}, "today"},
           {{"  "}, ""},
           {{"c:\\bbs\\today"}, "c:\\bbs\\today"},
           {{"../nodir/today"}, "../nodir/today"},
           {{"two", "words "}, "two words "},
           {{"\ttab"}, "\ttab"},
       }) {
    EXPECT_EQ(bulletinBaseFrom(c.arguments), c.base);
  }
}

}  // namespace
}  // namespace tallyboard
