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

}  // namespace
}  // namespace tallyboard
