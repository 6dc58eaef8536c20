// The real binary in a scratch directory, its whole output decoded by a
// real terminal emulator at 80x25.
#include <gtest/gtest.h>

#include <array>

#include "logscan/progress_banner.h"
#include "logscan/random_sequence.h"
#include "tests/testing/binary_run.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard::testing {
namespace {

const std::string sampleLog =
    "++ (0012) user42 Logon 3 - Node 1\r\n"
    "D- downloaded FILE0007.ZIP from MAIN\r\n"
    "D- downloaded QWK packet\r\n"
    "U+ uploaded REP packet\r\n"
    "X- (0012) ran external program\r\n"
    "P+ posted on General\r\n"
    "E+ sent e-mail\r\n"
    "N+ New user\r\n"
    "   Hung up after 5 minutes\r\n"
    "\r\n"
    "++ (0013) user7 Logon 1 - Node 2\r\n";
constexpr int sampleLines = 11;

struct Shown {
  BinaryResult result;
  VtermScreen screen;
};

std::unique_ptr<Shown> runIn(const ScratchDirectory& scratch, BinaryRun run) {
  auto shown = std::make_unique<Shown>();
  shown->result = run.run(scratch.path());
  shown->screen.feed(shown->result.output);
  return shown;
}

void expectText(const VtermScreen& screen, int row, int column, const std::string& text, int foreground,
                int background) {
  EXPECT_EQ(screen.text(row, column, static_cast<int>(text.size())), text) << "row " << row;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    ASSERT_EQ(screen.cell(row, column + i).foreground, foreground) << row << "," << column + i;
    ASSERT_EQ(screen.cell(row, column + i).background, background) << row << "," << column + i;
  }
}

void expectHeader(const VtermScreen& screen) {
  expectText(screen, 1, 1, std::string(76, '-'), 8, 0);
  EXPECT_EQ(screen.cell(2, 1).foreground, 13);
  EXPECT_EQ(screen.cell(2, 75).foreground, 13);
  EXPECT_NE(screen.cell(2, 75).character, ' ');
  EXPECT_NE(screen.rowText(2).find("tallyboard"), std::string::npos);
  expectText(screen, 3, 1, std::string(76, '-'), 8, 0);
}

TEST(EndToEnd, NormalRunShowsHeaderBannersStatusAndDone) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  auto shown = runIn(scratch, BinaryRun({"today"}));
  const VtermScreen& screen = shown->screen;
  EXPECT_EQ(shown->result.exitStatus, 0);
  expectHeader(screen);

  // Where each banner should stand once the later ones have painted over it.
  std::array<std::array<int, 81>, 26> colourAt{};
  RandomSequence sequence;
  std::vector<BannerPlace> places;
  for (int n = 0; n < sampleLines; ++n) {
    places.push_back(nextBannerPlace(sequence));
    for (int i = 0; i < 9; ++i) colourAt[places.back().row][places.back().column + i] = places.back().colour;
  }
  for (const auto& place : places) {
    for (int i = 0; i < 9; ++i) {
      ASSERT_EQ(screen.cell(place.row, place.column + i).foreground, colourAt[place.row][place.column + i]);
    }
  }
  expectText(screen, 16, 37, "Brambleco", 8, 0);  // the first banner, never overwritten here
  for (int row : {4, 23}) EXPECT_EQ(screen.rowText(row).find("Brambleco"), std::string::npos) << row;

  expectText(screen, 23, 1, "WRITING ANSI BULLETIN", 14, 0);
  expectText(screen, 23, 30, "WRITING ASCII BULLETIN", 14, 0);
  expectText(screen, 23, 60, "DONE!", 14, 0);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.penIsDefault()) << "a shell prompt after us is not yellow on blue";

  EXPECT_EQ(readFile("TODAY.ANS").size(), 700u + 11u * 8u);
  EXPECT_EQ(readFile("TODAY.ASC").size(), 450u + 8u);
  EXPECT_NE(readFile("TODAY.ASC").find("for 12-21-1994"), std::string::npos);
}

TEST(EndToEnd, WithoutALogShowsNoLogFoundAndExitsOne) {
  ScratchDirectory scratch;
  writeFile("122094.LOG", sampleLog);
  auto shown = runIn(scratch, BinaryRun({"today"}));
  EXPECT_EQ(shown->result.exitStatus, 1);
  expectHeader(shown->screen);
  expectText(shown->screen, 4, 1, "No Log file Found.", 14, 1);
  EXPECT_EQ(shown->screen.cursorRow(), 5);
  EXPECT_EQ(shown->screen.cursorColumn(), 1);
  EXPECT_TRUE(shown->screen.penIsDefault());
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
}

TEST(EndToEnd, FindsALowerCaseLogOnTheDayItIsNamedFor) {
  ScratchDirectory scratch;
  writeFile("050100.log", "++\r\n++\r\n");
  auto shown = runIn(scratch, BinaryRun({"may"}, "2000-05-01 23:00:00"));
  EXPECT_EQ(shown->result.exitStatus, 0);
  expectText(shown->screen, 23, 60, "DONE!", 14, 0);
  EXPECT_EQ(readFile("MAY.ASC").size(), 450u + 2u);
}

TEST(EndToEnd, AScreenNobodyReadsCostsNoBulletin) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  BinaryRun run({"today"});
  run.closedStdout = true;
  EXPECT_EQ(run.run(scratch.path()).exitStatus, 0);
  EXPECT_EQ(readFile("TODAY.ASC").size(), 450u + 8u);

  BinaryRun piped({"piped"});
  piped.start(scratch.path());
  piped.closeOutput();
  BinaryResult result = piped.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.signal, 0) << "not killed by SIGPIPE";
  EXPECT_EQ(readFile("PIPED.ASC").size(), 450u + 8u);
}

// Each fault leaves the bulletins of the earlier run exactly as they were.
struct FaultCase {
  const char* name;
  std::string base;
  std::optional<rlim_t> fileSizeLimit;
  std::string message;
  int messageRow;  // 0: the row below the last banner
  int messageColumn;
};

int rowBelowLastBanner(int lines) {
  RandomSequence sequence;
  BannerPlace place{};
  for (int n = 0; n < lines; ++n) place = nextBannerPlace(sequence);
  return place.row + 1;
}

class BulletinFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BulletinFaults, OldBulletinsSurviveAndTheMessageSaysWhy) {
  const FaultCase& c = GetParam();
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  writeFile("TODAY.ANS", "colour bulletin of yesterday");
  writeFile("TODAY.ASC", "plain bulletin of yesterday");
  std::filesystem::create_directory("ADIR.ANS");
  BinaryRun run({c.base});
  run.fileSizeLimit = c.fileSizeLimit;
  auto shown = runIn(scratch, run);
  EXPECT_EQ(shown->result.exitStatus, 1);
  EXPECT_EQ(shown->result.signal, 0);
  int row = c.messageRow != 0 ? c.messageRow : rowBelowLastBanner(sampleLines);
  expectText(shown->screen, row, c.messageColumn, c.message, 14, 1);
  EXPECT_EQ(readFile("TODAY.ANS"), "colour bulletin of yesterday");
  EXPECT_EQ(readFile("TODAY.ASC"), "plain bulletin of yesterday");
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, BulletinFaults,
    ::testing::Values(
        FaultCase{"missingDirectory", "nope/today", std::nullopt,
                  "Cannot write bulletin NOPE/TODAY.ANS: No such file or directory.", 0, 1},
        FaultCase{"nameIsADirectory", "adir", std::nullopt, "Cannot write bulletin ADIR.ANS: Is a directory.", 0, 1},
        // The colour bulletin is 788 bytes here, the plain one 458.
        FaultCase{"fileSizeLimitInTheColourBulletin", "today", 600,
                  "Cannot write bulletin TODAY.ANS: File too large.", 23, 31}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyboard::testing
