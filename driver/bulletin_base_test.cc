#include "driver/bulletin_base.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

TEST(BulletinBase, JoinsArgumentsSkipsLeadingBlanksAndCapitalisesOnlyAToZ) {
  struct Case {
    std::vector<std::string> arguments;
    std::string base;
  };
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{"today"}, "TODAY"},
           {{"  today"}, "TODAY"},
           {{"  "}, ""},
           {{"c:\\bbs\\today"}, "C:\\BBS\\TODAY"},
           {{"/home/bbs/today"}, "/HOME/BBS/TODAY"},
           {{"two", "words "}, "TWO WORDS "},
           {{"\ttab"}, "\tTAB"},
           {{"caf\xe9-\xe4"}, "CAF\xe9-\xe4"},
           {{"yesterday"}, "YESTERDAY"},
       }) {
    EXPECT_EQ(bulletinBaseFrom(c.arguments), c.base);
  }
}

}  // namespace
}  // namespace tallyboard
