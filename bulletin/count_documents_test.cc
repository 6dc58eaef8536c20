#include "bulletin/count_documents.h"

#include <gtest/gtest.h>

namespace tallyboard {
namespace {

// Quotes, backslashes and control bytes are escaped; other bytes, the
// blank among them, stand as they are.
TEST(CountsJson, ALogsNameIsAJsonStringWhateverBytesItHolds) {
  CountedPeriod day;
  day.dates = {{2026, 12, 22}, {2026, 12, 22}};
  day.logNames = {"12\"2\\1 \x01\x1f.LOG"};
  day.tallies = UsageTallies{};
  const std::string json = countsJson({&dayKind, false, {day}, {}});
  EXPECT_NE(json.find(R"("logs": ["12\"2\\1 \u0001\u001f.LOG"])"), std::string::npos) << json;
}

// Two logs of a week that cannot be read, one reason with a comma and a
// quote: JSON lists both, CSV quotes the field as RFC 4180 does.
TEST(CountsDocuments, EachUnreadableLogOfAnEntryIsNamedWithItsReason) {
  CountedPeriod week;
  week.dates = {{2026, 12, 14}, {2026, 12, 20}};
  week.logNames = {"121426.LOG"};
  week.tallies = UsageTallies{};
  week.unreadable = {"Cannot read it, \"sorry\".", "Gone."};
  week.unreadableNames = {"121526.LOG", "121626.LOG"};
  const CountedPeriods counted{&periodKindNamed("week"), true, {week}, {}};
  EXPECT_NE(countsJson(counted).find(
                R"("unreadable": [{"log": "121526.LOG", "reason": "Cannot read it, \"sorry\"."}, )"
                R"({"log": "121626.LOG", "reason": "Gone."}])"),
            std::string::npos)
      << countsJson(counted);
  const std::string csv = countsCsv(counted);
  EXPECT_EQ(
      csv.substr(csv.find("\r\n") + 2),
      "2026-12-14,2026-12-20,true,1,0,0,0,0,0,0,0,\"Cannot read it, \"\"sorry\"\". Gone.\"\r\n");
}

}  // namespace
}  // namespace tallyboard
