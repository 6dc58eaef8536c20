#include "driver/program_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <stdexcept>

#include "console/screen_layout.h"
#include "logscan/daily_log_scan.h"
#include "platform/date_text.h"
#include "platform/name_lookup.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_world.h"

namespace tallyboard {
namespace {

using testing::barsOf;
using testing::callsOfADryRun;
using testing::chartBars;
using testing::FakeWorld;
using testing::FaultyFileSystem;
using testing::numberOfCall;
using testing::readFile;
using testing::rowText;
using testing::ScratchDirectory;
using testing::writeFile;

// Charted as one caller, one C-Drop and one message.
const std::string sampleLog =
    "++ (0012) user42 Logon 3 - Node 1\r\n"
    "P+ posted on General\r\n"
    "   Hung up after 5 minutes\r\n";

TEST(RunProgram, NormalRunEndsWithDoneAndExitZero) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  FakeWorld world;
  EXPECT_EQ(world.run({"today"}), exitDone);
  const TextConsole& console = world.console;
  EXPECT_EQ(rowText(console, 1), std::string(76, '-') + "    ");
  EXPECT_EQ(rowText(console, 2).substr(0, 75), screenCreditText);
  EXPECT_EQ(console.cell(1, 1).foreground, colour::darkGrey);
  EXPECT_EQ(console.cell(2, 1).foreground, colour::lightMagenta);
  // substr counts from 0, so offset 59 is column 60, the cell checked next.
  EXPECT_EQ(rowText(console, 23).substr(59, 5), "DONE!");
  EXPECT_EQ(console.cell(23, 60), (Cell{'D', colour::yellow, colour::black}));
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")),
            barsOf({{"Callers", 1}, {"C-Drops", 1}, {"Messages", 1}}));
}

TEST(RunProgram, KeyDuringThePauseEndsItAtOnce) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  FakeWorld world;
  world.keyboard.keyAt(world.ticker.now + 100000000);
  std::int64_t start = world.ticker.now;
  world.run({"today"});
  // The fake time of the whole run equals the moment of the key: the pause ends there, and no step
  // before or after it waits beyond that moment.
  EXPECT_EQ(world.ticker.now - start, 100000000);
}

TEST(RunProgram, NoLogShowsTheMessageBelowTheHeaderAndExitsOne) {
  ScratchDirectory scratch;
  writeFile("TODAY.ANS", "old");
  FakeWorld world;
  EXPECT_EQ(world.run({"today"}), exitFailed);
  EXPECT_EQ(rowText(world.console, 4).substr(0, 19), "No Log file Found. ");
  EXPECT_EQ(world.console.cell(4, 1), (Cell{'N', colour::yellow, colour::blue}));
  EXPECT_EQ(world.console.row(), 5);
  EXPECT_EQ(world.console.column(), 1);
  // The scan fails before either bulletin is touched: the old colour one stays and no plain one
  // appears.
  EXPECT_EQ(readFile("TODAY.ANS"), "old");
  EXPECT_FALSE(std::filesystem::exists("TODAY.ASC"));
}

// Said on the error output, or painted below the message when that is the screen.
TEST(RunProgram, TheDetailOfAFailureGoesWhereItIsRead) {
  for (bool errorOutputIsTheScreen : {false, true}) {
    SCOPED_TRACE(errorOutputIsTheScreen);
    ScratchDirectory scratch;
    FakeWorld world;
    world.errorOutputIsTheScreen = errorOutputIsTheScreen;
    EXPECT_EQ(world.run({"today"}), exitFailed);
    const std::string detail =
        "no 122194.LOG in " + scratch.path().string() + ", in any letter case";
    // A longer detail would not fit row 5, and 80 - detail.size() below would wrap round, being
    // unsigned.
    ASSERT_LE(detail.size(), 80u);
    EXPECT_EQ(rowText(world.console, 4).substr(0, 19), "No Log file Found. ");
    if (errorOutputIsTheScreen) {
      EXPECT_EQ(rowText(world.console, 5), detail + std::string(80 - detail.size(), ' '));
      EXPECT_EQ(world.console.cell(5, 1), (Cell{'n', colour::yellow, colour::blue}));
      const int last = static_cast<int>(detail.size());
      EXPECT_EQ(world.console.cell(5, last), (Cell{'e', colour::yellow, colour::blue}));
      EXPECT_EQ(world.console.row(), 6);
    } else {
      EXPECT_EQ(world.errorOutput.text, "tallyboard: No Log file Found. (" + detail + ")\n");
      EXPECT_EQ(rowText(world.console, 5), std::string(80, ' '));
      EXPECT_EQ(world.console.row(), 5);
    }
  }
}

TEST(RunProgram, ReadsTheClockOnceForTheWholeRun) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  FakeWorld world;
  world.run({"today"});
  EXPECT_EQ(world.clock.readings(), 1);
}

// Refused before any log is touched: a table's earlier days have logs of
// their own that would otherwise be read (or waited for) in vain.
TEST(RunProgram, ADayThatNoDateTextNamesEndsInTheTrapBeforeAnyLogIsRead) {
  for (const DataForm* form : {static_cast<const DataForm*>(nullptr), dataFormNamed("json")}) {
    for (int periods : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "json " << (form != nullptr) << ", days " << periods);
      ScratchDirectory scratch;
      writeFile("123199.LOG", sampleLog);
      writeFile("010100.LOG", sampleLog);
      RunRequest request;
      request.form = form;
      if (!form) request.baseWords = {"today"};
      request.table = periods == 1 ? nullptr : &periodKindNamed("day");
      request.periods = periods;
      PosixFileSystem real;
      FaultyFileSystem files(real);
      FakeWorld world({2100, 1, 1});
      EXPECT_EQ(world.run(request, files), exitFailed);
      EXPECT_EQ(world.errorOutput.text,
                "tallyboard: The date 01-01-2100 is outside the years 1900 to 2099.\n");
      EXPECT_TRUE(files.callNames().empty()) << files.callNames().front();
      EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
    }
  }
}

// What the shell left on a terminal larger than the picture goes too.
TEST(RunProgram, TheFirstFrameErasesTheWholeTerminal) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  FakeWorld world;
  EXPECT_EQ(world.run({"today"}), exitDone);
  // The sequences reset the attributes, move the cursor home and erase the display; rfind from
  // position 0 makes this a test of how the output starts.
  EXPECT_EQ(world.sink.text.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

TEST(DayOfRun, TodayYesterdayOrTheGivenDayAndTodayFromTheOneReading) {
  struct Case {
    DayChoice choice;
    CalendarDate given;
    CalendarDate date;
  };
  const Case cases[] = {
      {DayChoice::today, {}, {2000, 3, 1}},
      {DayChoice::yesterday, {}, {2000, 2, 29}},
      {DayChoice::given, {1996, 7, 4}, {1996, 7, 4}},
      {DayChoice::given, {2000, 2, 29}, {2000, 2, 29}},
      {DayChoice::given, {2000, 3, 1}, {2000, 3, 1}},
      {DayChoice::given, {2000, 3, 2}, {2000, 3, 2}},
  };
  for (const Case& c : cases) {
    testing::FakeClock clock({2000, 3, 1});
    RunRequest request;
    request.day = c.choice;
    request.givenDay = c.given;
    RunDay day = dayOfRun(request, clock);
    EXPECT_EQ(day.date, c.date);
    EXPECT_EQ(day.clock.date, (CalendarDate{2000, 3, 1})) << formatDateText(c.date);
    EXPECT_EQ(clock.readings(), 1);
  }
}

TEST(RunProgram, MessagesNeverCarryControlBytesToTheScreen) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "");
  FakeWorld world;
  // The part before the slash names a directory that does not exist, so creating the file fails
  // and the name is quoted in the message; its escape byte comes out as ?.
  world.run({"NO\x1b[2J/x"});
  EXPECT_EQ(rowText(world.console, 4).substr(0, 68),
            "Cannot create a file in directory NO?[2J: No such file or directory.");
}

// Runs with the write of one bulletin's chart failing; returns the world for its screen.
struct FailedWrite {
  ScratchDirectory scratch;
  FakeWorld world;
  int status = 0;

  // "colour" picks the third write, any other word the fourth. numberOfCall turns that into its
  // place among all calls of the dry run, and the fault is set at that place.
  explicit FailedWrite(const std::string& failingCall) {
    writeFile("122194.LOG", sampleLog);
    writeFile("TODAY.ANS", "old colour");
    writeFile("TODAY.ASC", "old plain");
    PosixFileSystem real;
    auto calls = callsOfADryRun(real, [](FileSystem& files) { FakeWorld().run({"today"}, files); });
    // The dry run replaced both bulletins, so the old texts are put back for the run that fails.
    writeFile("TODAY.ANS", "old colour");
    writeFile("TODAY.ASC", "old plain");
    // Two lead lines come first, then the colour chart and the plain one.
    FaultyFileSystem faulty(real, numberOfCall(calls, "write", failingCall == "colour" ? 3 : 4));
    status = world.run({"today"}, faulty);
  }
};

// A message too long for the rest of row 23 starts a line of its own, as
// all text does; ending it on row 24 scrolls it up to row 23.
TEST(RunProgram, FailureWhileTheColourBulletinIsWrittenFollowsItsStatus) {
  FailedWrite run("colour");
  EXPECT_EQ(run.status, exitFailed);
  EXPECT_EQ(rowText(run.world.console, 22), "WRITING ANSI BULLETIN" + std::string(59, ' '));
  EXPECT_EQ(rowText(run.world.console, 23).substr(0, 58),
            "Cannot write bulletin TODAY.ANS: No space left on device. ");
  EXPECT_EQ(run.world.console.cell(23, 1), (Cell{'C', colour::yellow, colour::blue}));
  EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
  EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
}

TEST(RunProgram, FailureAfterThePlainStatusScrollsTheMessageToRow23) {
  FailedWrite run("plain");
  EXPECT_EQ(run.status, exitFailed);
  const TextConsole& console = run.world.console;
  // One scroll lifts the credit from row 2 to row 1 and the two statuses from row 23 to row 22.
  EXPECT_EQ(rowText(console, 1), std::string(80, ' ').replace(0, 75, screenCreditText))
      << "the top rule scrolled away";
  EXPECT_EQ(rowText(console, 23).substr(0, 58),
            "Cannot write bulletin TODAY.ASC: No space left on device. ");
  EXPECT_EQ(rowText(console, 22).substr(0, 51),
            "WRITING ANSI BULLETIN        WRITING ASCII BULLETIN");
  // The row scrolled in takes the colour in force, so it is blue even where nothing was written.
  EXPECT_EQ(console.cell(24, 40), (Cell{' ', colour::yellow, colour::blue})) << "a blue bar";
  // The colour chart had been written by this time, yet the old file stays: neither name is
  // replaced until both charts are written.
  EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
}

// Lines that the board appends while the log is read are counted as far
// as the reads reach: here they come after the first read, before the next.
TEST(RunProgram, LogThatGrowsWhileItIsReadIsCountedAsFarAsRead) {
  ScratchDirectory scratch;
  const std::string logon = "++ (0012) user42 Logon 3 - Node 1\r\n";
  std::string first, appended;
  for (int i = 0; i < 10; ++i) first += logon;
  for (int i = 0; i < 20; ++i) appended += logon + "D- downloaded FILE.ZIP\r\n";
  writeFile("122194.LOG", first);
  PosixFileSystem real;
  FaultyFileSystem files(real);
  int reads = 0;
  files.beforeCall = [&](int) {
    // The name is recorded before the hook runs, so back() is the call about to be made; && keeps
    // other calls from counting as reads. The lines are appended just before the second read.
    if (files.callNames().back() == "read" && ++reads == 2) {
      std::ofstream("122194.LOG", std::ios::binary | std::ios::app) << appended;
    }
  };
  FakeWorld world;
  ASSERT_EQ(world.run({"today"}, files), exitDone);
  std::string plain = readFile("TODAY.ASC");
  // 10 logons stood in the log and 20 were appended, each with a download: 30 callers, 20
  // downloads.
  EXPECT_EQ(chartBars(plain), barsOf({{"Callers", 30}, {"DNLoads", 20}}));
}

// Not a failure of the run's own making, thrown as the chart is written:
// the trap says what it was, and the earlier bulletins stay.
TEST(RunProgram, AnyOtherExceptionEndsInTheTrapAndKeepsTheBulletins) {
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    ScratchDirectory scratch;
    writeFile("122194.LOG", "++ logon\r\n");
    writeFile("TODAY.ANS", "old colour");
    writeFile("TODAY.ASC", "old plain");
    PosixFileSystem real;
    FaultyFileSystem files(real);
    int writes = 0;
    files.beforeCall = [&](int) {
      // Calls other than writes return before the counter moves, so the throw comes at the second
      // write.
      if (files.callNames().back() != "write" || ++writes != 2) return;
      if (kind == 0) throw std::bad_alloc();
      throw std::length_error("basic_string::_M_create");
    };
    FakeWorld world;
    EXPECT_EQ(world.run({"today"}, files), exitFailed);
    std::string message = kind == 0 ? "Out of memory." : "basic_string::_M_create";
    bool shown = false;
    // The row depends on how far the run had got, so each one is searched for a line starting with
    // the message.
    for (int row = 1; row <= screenRows; ++row)
      shown |= rowText(world.console, row).rfind(message, 0) == 0;
    EXPECT_TRUE(shown) << message;
    EXPECT_EQ(world.errorOutput.text, "tallyboard: " + message + "\n");
    EXPECT_EQ(readFile("TODAY.ANS"), "old colour");
    EXPECT_EQ(readFile("TODAY.ASC"), "old plain");
    // The exception unwinds through the writing, and no temporary file may be left behind.
    EXPECT_TRUE(testing::leftoverTemporaries(".").empty());
  }
}

// The logs of a two-year table in a directory of logs and other files:
// the names the board writes are opened as they are; a day without a log,
// or a log in another case of letters, takes the one listing of the
// directory, however many days do.
TEST(RunProgram, ATwoYearTableListsItsLogDirectoryAtMostOnce) {
  std::vector<std::string> everyDay;
  for (CalendarDate day{1994, 12, 21}; !(day == CalendarDate{1992, 12, 31}); day = dayBefore(day)) {
    std::string name = dailyLogName(day);
    everyDay.push_back(day.day % 2 == 0 ? name : inSmallLetters(name));
  }
  struct Case {
    const char* name;
    std::vector<std::string> logs;
    int listings;
  };
  for (const Case& c : {
           Case{"every day's log as the board writes it", everyDay, 0},
           Case{"days without a log, logs in other cases",
                {"122194.LOG", "110194.Log", "060194.lOG", "010193.log", "010293.LoG"},
                1},
       }) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    for (int i = 0; i < 50; ++i) writeFile("file" + std::to_string(i), "");
    for (const std::string& log : c.logs) writeFile(log, sampleLog);
    RunRequest request =
        parseCommandLine({"--date=1994-12-21", "--months=24", "--format=json"}).request;
    PosixFileSystem real;
    FakeWorld world;
    auto calls =
        callsOfADryRun(real, [&](FileSystem& files) { ASSERT_EQ(world.run(request, files), 0); });
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "listDirectory"), c.listings);
    for (const std::string& log : c.logs)
      EXPECT_NE(world.standardOutput.text.find("\"" + log + "\""), std::string::npos) << log;
  }
}

// The day's chart, its log as the board writes it among many files, opens
// it by name and never lists the directory.
TEST(RunProgram, TheDaysChartOpensItsLogWithoutAListing) {
  ScratchDirectory scratch;
  for (int i = 0; i < 50; ++i) writeFile("file" + std::to_string(i), "");
  writeFile("122194.log", sampleLog);
  // Bulletins already there under their own names need no listing either.
  writeFile("TODAY.ANS", "old colour");
  writeFile("TODAY.ASC", "old plain");
  PosixFileSystem real;
  auto calls = callsOfADryRun(
      real, [](FileSystem& files) { EXPECT_EQ(FakeWorld().run({"today"}, files), exitDone); });
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "listDirectory"), 0);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")),
            barsOf({{"Callers", 1}, {"C-Drops", 1}, {"Messages", 1}}));
}

// A table of years lists its directory before the first log: the listing
// then picks among names that differ only in case as the names tried one
// by one would, the exact name, then small letters, then any other.
TEST(RunProgram, ATableOfYearsListsItsLogDirectoryFirstAndPicksNamesAsTheyWouldBeTried) {
  ScratchDirectory scratch;
  // The older days' logs as the board writes them: only the listing first
  // comes before their reads.
  for (CalendarDate day{1994, 12, 18}; !(day == CalendarDate{1990, 12, 31}); day = dayBefore(day))
    writeFile(dailyLogName(day), sampleLog);
  const std::vector<std::string> chosen = {"122194.LOG", "122094.log", "121994.Log"};
  for (const std::string& log : chosen) writeFile(log, sampleLog);
  const std::vector<std::string> passedOver = {"122194.log", "122094.Log", "121994.lOG"};
  for (const std::string& other : passedOver)
    writeFile(other, "++ (0001) another Logon 1 - Node 1\r\n");
  RunRequest request =
      parseCommandLine({"--date=1994-12-21", "--years=3", "--format=json"}).request;
  PosixFileSystem real;
  FakeWorld world;
  auto calls =
      callsOfADryRun(real, [&](FileSystem& files) { ASSERT_EQ(world.run(request, files), 0); });
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "listDirectory"), 1);
  EXPECT_LT(std::find(calls.begin(), calls.end(), "listDirectory"),
            std::find(calls.begin(), calls.end(), "read"))
      << "listed before any log is read";
  for (const std::string& log : chosen)
    EXPECT_NE(world.standardOutput.text.find("\"" + log + "\""), std::string::npos) << log;
  for (const std::string& other : passedOver)
    EXPECT_EQ(world.standardOutput.text.find("\"" + other + "\""), std::string::npos) << other;
}

// Today's log, which the board may only now be making, is there after the
// listing that an older log in other letters took.
TEST(RunProgram, ALogMadeAfterTheListingIsFound) {
  ScratchDirectory scratch;
  writeFile("121994.Log", sampleLog);
  PosixFileSystem real;
  FaultyFileSystem files(real);
  bool made = false;
  files.beforeCall = [&](int call) {
    if (!made && call > 1 && files.callNames()[call - 2] == "listDirectory") {
      writeFile("122194.log", sampleLog);
      made = true;
    }
  };
  FakeWorld world;
  ASSERT_EQ(world.run(parseCommandLine({"--days=3", "--format=json"}).request, files), 0);
  EXPECT_TRUE(made) << "no listing";
  EXPECT_NE(world.standardOutput.text.find("\"122194.log\""), std::string::npos)
      << world.standardOutput.text;
}

}  // namespace
}  // namespace tallyboard
