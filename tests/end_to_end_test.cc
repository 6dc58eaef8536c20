// The real binary in a scratch directory, its whole output decoded by a
// real terminal emulator at 80x25.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "console/screen_layout.h"
#include "logscan/progress_banner.h"
#include "logscan/random_sequence.h"
#include "tally/event_kinds.h"
#include "tests/testing/binary_run.h"
#include "tests/testing/bulletin_text.h"
#include "tests/testing/fake_services.h"
#include "tests/testing/sparse_file.h"
#include "tests/testing/vterm_screen.h"

namespace tallyboard::testing {
namespace {

// Eleven lines ended by CR LF, the blank one among them. They hold two "++" logons, one hang-up,
// one door, a post and an e-mail that both count as messages (1 + 1 = 2), and one new user. The
// QWK line adds nothing to the downloads and the REP line nothing to the uploads, so a count taken
// from the marker alone would give 2 and 1.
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
// Must equal the number of lines in sampleLog: the tests replay one banner per line, so a line
// added there without this number moves the expected places.
constexpr int sampleLines = 11;
// UPLoads is left out because its tally is zero: the one "U+" line is a REP packet.
const ChartBars sampleBars = barsOf({{"Callers", 2},
                                     {"C-Drops", 1},
                                     {"Doors", 1},
                                     {"Messages", 2},
                                     {"DNLoads", 1},
                                     {"New User", 1}});

struct Shown {
  BinaryResult result;
  VtermScreen screen;
};

// The output is decoded after the process has ended, so the screen shows the final picture and
// nothing of the frames between.
std::unique_ptr<Shown> runIn(const ScratchDirectory& scratch, const BinaryRun& run) {
  auto shown = std::make_unique<Shown>();
  shown->result = run.run(scratch.path());
  shown->screen.feed(shown->result.output);
  return shown;
}

// Rows and columns count from 1. The ASSERTs leave this function at the first cell of a wrong
// colour, which spares a message per cell; the calling test goes on.
void expectText(const VtermScreen& screen, int row, int column, const std::string& text,
                int foreground, int background) {
  EXPECT_EQ(screen.text(row, column, static_cast<int>(text.size())), text) << "row " << row;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    ASSERT_EQ(screen.cell(row, column + i).foreground, foreground) << row << "," << column + i;
    ASSERT_EQ(screen.cell(row, column + i).background, background) << row << "," << column + i;
  }
}

void expectHeader(const VtermScreen& screen) {
  expectText(screen, 1, 1, std::string(76, '-'), colour::darkGrey, colour::black);
  EXPECT_EQ(screen.cell(2, 1).foreground, colour::lightMagenta);
  EXPECT_EQ(screen.cell(2, 75).foreground, colour::lightMagenta);
  // A blank cell has a foreground too, so the colour check above would prove little without a
  // drawn character here.
  EXPECT_NE(screen.cell(2, 75).character, ' ');
  EXPECT_NE(screen.rowText(2).find("tallyboard"), std::string::npos);
  expectText(screen, 3, 1, std::string(76, '-'), colour::darkGrey, colour::black);
}

TEST(EndToEnd, NormalRunShowsHeaderBannersStatusAndDone) {
  ScratchDirectory scratch;
  // The name is the day as MMDDYY, 12-21-1994, and BinaryRun's clock stands on that day unless a
  // test gives another.
  writeFile("122194.LOG", sampleLog);
  auto shown = runIn(scratch, BinaryRun({"today"}));
  const VtermScreen& screen = shown->screen;
  EXPECT_EQ(shown->result.exitStatus, 0);
  expectHeader(screen);

  // Where each banner should stand once the later ones have painted over it.
  std::array<std::array<int, 81>, 26> colourAt{};
  // A fresh sequence yields the same places as the one the binary starts with, so the picture can
  // be worked out here without reading it off the screen.
  RandomSequence sequence;
  std::vector<BannerPlace> places;
  // All places are gathered before any is checked: where banners overlap, the last one painted
  // gives the cell its colour, and an earlier banner can't know that yet.
  for (int n = 0; n < sampleLines; ++n) {
    places.push_back(nextBannerPlace(sequence));
    for (int i = 0; i < 9; ++i)
      colourAt[places.back().row][places.back().column + i] = places.back().colour;
  }
  for (const auto& place : places) {
    // Compared with the colour last painted on the cell, not with place.colour, which fails
    // wherever a later banner of another colour lies across this one.
    for (int i = 0; i < 9; ++i) {
      ASSERT_EQ(screen.cell(place.row, place.column + i).foreground,
                colourAt[place.row][place.column + i]);
    }
  }
  expectText(screen, 16, 37, "Brambleco", colour::darkGrey,
             colour::black);  // the first banner, never overwritten here
  // Row 4 is where a failure's message goes when there are no banners, and row 23 holds the status
  // texts; the banners of this log must leave both clear.
  for (int row : {4, 23})
    EXPECT_EQ(screen.rowText(row).find("Brambleco"), std::string::npos) << row;

  expectText(screen, 23, 1, "WRITING ANSI BULLETIN", colour::yellow, colour::black);
  expectText(screen, 23, 30, "WRITING ASCII BULLETIN", colour::yellow, colour::black);
  expectText(screen, 23, 60, "DONE!", colour::yellow, colour::black);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.penIsDefault()) << "a shell prompt after us is not yellow on blue";

  EXPECT_EQ(chartBars(readFile("TODAY.ANS")), sampleBars);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), sampleBars);
  EXPECT_NE(readFile("TODAY.ASC").find("for 12-21-1994"), std::string::npos);
}

// Each kind counted a different number of times, so that every row must
// show its own tally.
TEST(EndToEnd, EachTallyIsDrawnInItsOwnRowOfBothBulletins) {
  ScratchDirectory scratch;
  std::string log;
  auto add = [&](int times, const std::string& line) {
    for (int n = 0; n < times; ++n) log += line + "\r\n";
  };
  // The seven tallies come out as 1 to 7 in chart order. Messages gets its 4 from two markers, 2
  // posts and 2 mails, so losing either marker shows as well.
  add(1, "++ logon");
  add(2, "   Hung up");
  add(3, "X- door");
  add(2, "P+ post");
  add(2, "E+ mail");
  add(5, "D- file");
  add(6, "U+ file");
  add(7, "N+ new user");
  writeFile("122194.LOG", log);
  ASSERT_EQ(BinaryRun({"today"}).run(scratch.path()).exitStatus, 0);
  struct Row {
    std::string label;
    std::size_t blocks;
    int line;  // of the bulletin, from 1
  };
  const std::vector<std::string> plain = bulletinLines(readFile("TODAY.ASC"));
  const std::vector<std::string> colour = bulletinLines(readFile("TODAY.ANS"));
  ASSERT_EQ(plain.size(), 21u);
  ASSERT_EQ(colour.size(), 21u);
  // Labels are padded to eight characters, the length of "Messages" and "New User", so that the
  // bars start in one column. The rows are two lines apart, from 7 to 19.
  for (const Row& row : {Row{"Callers ", 1, 7}, Row{"C-Drops ", 2, 9}, Row{"Doors   ", 3, 11},
                         Row{"Messages", 4, 13}, Row{"DNLoads ", 5, 15}, Row{"UPLoads ", 6, 17},
                         Row{"New User", 7, 19}}) {
    EXPECT_EQ(plain[row.line - 1], row.label + "\xb3" + std::string(row.blocks, '\xb1'));
    std::string colourBar;
    // The colour prefix stands before each block of the bar, not once for the whole bar. The
    // comparison is by bytes: a bar with one prefix would look the same on a screen and still fail
    // here.
    for (std::size_t n = 0; n < row.blocks; ++n) colourBar += "\x1b[1;36;40m\xb1";
    EXPECT_EQ(colour[row.line - 1], "\x1b[1;33;40m" + row.label + "\x1b[1;30;40m\xb3" + colourBar);
  }
}

TEST(EndToEnd, WithoutALogShowsNoLogFoundAndExitsOne) {
  ScratchDirectory scratch;
  // A log of the day before, which must not stand in for the missing one.
  writeFile("122094.LOG", sampleLog);
  auto shown = runIn(scratch, BinaryRun({"today"}));
  EXPECT_EQ(shown->result.exitStatus, 1);
  expectHeader(shown->screen);
  expectText(shown->screen, 4, 1, "No Log file Found.", colour::yellow, colour::blue);
  EXPECT_EQ(shown->screen.cursorRow(), 5);
  EXPECT_EQ(shown->screen.cursorColumn(), 1);
  EXPECT_TRUE(shown->screen.penIsDefault());
  EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
}

// At a terminal stderr is the screen: the line it would carry, which names
// the log and where it was looked for, is painted below the message.
TEST(EndToEnd, WithoutALogTheDetailIsPaintedOnlyWhenStderrIsTheScreen) {
  for (bool onTerminal : {true, false}) {
    SCOPED_TRACE(onTerminal);
    ScratchDirectory scratch;
    BinaryRun run({"today"});
    run.onTerminal = onTerminal;
    auto shown = runIn(scratch, run);
    const std::string detail =
        "no 122194.LOG in " + scratch.path().string() + ", in any letter case";
    // A longer detail would wrap onto row 6 and upset the rows expected below. The fixed words
    // take 37 characters, which leaves 43 for the path of the scratch directory.
    ASSERT_LE(detail.size(), 80u);
    EXPECT_EQ(shown->result.exitStatus, 1);
    expectText(shown->screen, 4, 1, "No Log file Found.", colour::yellow, colour::blue);
    if (onTerminal) {
      expectText(shown->screen, 5, 1, detail, colour::yellow, colour::blue);
      EXPECT_EQ(shown->screen.cursorRow(), 6);
      EXPECT_EQ(shown->result.errors, "");
    } else {
      EXPECT_EQ(shown->screen.rowText(5), std::string(80, ' '));
      EXPECT_EQ(shown->result.errors, "tallyboard: No Log file Found. (" + detail + ")\n");
    }
  }
}

// A note of a run that succeeds (here a bulletin with a second name) is
// not lost where stderr is the screen: it follows the finished picture.
TEST(EndToEnd, AtATerminalTheRunsNotesFollowThePicture) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  writeFile("BULL5.ANS", "old colour");
  // A hard link: both names now lead to one file, whose link count is 2.
  ASSERT_EQ(::link("BULL5.ANS", "TODAY.ANS"), 0);
  BinaryRun run({"today"});
  run.onTerminal = true;
  auto shown = runIn(scratch, run);
  EXPECT_EQ(shown->result.exitStatus, 0);
  const std::string note =
      "tallyboard: TODAY.ANS has 2 links; its other names keep the old bulletin (a symbolic link "
      "keeps up)";
  std::string below;
  // The note has 99 characters and wraps at column 80, so the rows are joined without a separator
  // before the search. Its last line also scrolls the screen up by one, which is why DONE! is
  // looked for on row 22 and not on 23.
  for (int row = 23; row <= 25; ++row) below += shown->screen.rowText(row);
  EXPECT_NE(below.find(note), std::string::npos) << below;
  // The picture is whole above it: the note came after DONE!, not amid the frames.
  EXPECT_NE(shown->screen.rowText(22).find("DONE!"), std::string::npos);
  // The other name still leads to the old contents, so the new bulletin was put in place as a file
  // of its own and not written into the old one.
  EXPECT_EQ(readFile("BULL5.ANS"), "old colour");
}

// The bytes all reads brought in, from the lines strace wrote of them.
long long bytesReadIn(const std::string& trace) {
  long long total = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::size_t result = line.rfind(" = ");
    if (result != std::string::npos) total += std::max(0LL, std::stoll(line.substr(result + 3)));
  }
  return total;
}

// A sparse log of 64 GiB, the sample log's lines at a few places and holes
// between them, a line and a marker cut by each hole: counted as the lines
// say, while the run reads what it holds and not its holes.
TEST(EndToEnd, ASparseLogIsCountedRightWhileOnlyItsDataIsRead) {
  ScratchDirectory scratch;
  if (std::system("strace -o /dev/null true 2>/dev/null") != 0)
    GTEST_SKIP() << "strace cannot trace a run here";
  const off_t size = off_t{64} << 30;
  const std::size_t cuts[] = {sampleLog.find("\r\n", sampleLog.find("E+")) + 1,
                              sampleLog.find("Hung") + 2, sampleLog.rfind("++") + 1,
                              sampleLog.size()};
  const off_t places[] = {0, off_t{21} << 30, off_t{42} << 30,
                          size - static_cast<off_t>(sampleLog.size() - cuts[2])};
  std::vector<Piece> pieces;
  for (std::size_t i = 0, from = 0; i < std::size(cuts); from = cuts[i++])
    pieces.push_back({places[i], sampleLog.substr(from, cuts[i] - from)});
  std::string noHoles = writeSparseFile("122194.LOG", size, pieces);
  if (!noHoles.empty()) GTEST_SKIP() << noHoles;

  BinaryRun run({"today"});
  // A sanitized build's leak check cannot run under a tracer.
  run.runAs = {"env",    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
               "strace", "-qq",
               "-e",     "trace=read,readv,pread64,preadv,preadv2",
               "-o",     "reads"};
  BinaryResult result = run.run(scratch.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), sampleBars);
  const long long bytesRead = bytesReadIn(readFile("reads"));
  EXPECT_GT(bytesRead, static_cast<long long>(sampleLog.size())) << "no reads traced";
  EXPECT_LT(bytesRead, 1 << 20) << "the holes were read";
}

// The field under `key` in the first row of a CSV document.
std::string csvField(const std::string& csv, std::string_view key) {
  std::istringstream lines(csv);
  std::string header, row;
  std::getline(lines, header);
  std::getline(lines, row);
  std::istringstream keys(header), fields(row);
  for (std::string name, field;
       std::getline(keys, name, ',') && std::getline(fields, field, ',');) {
    if (name == key) return field;
  }
  return "no " + std::string(key);
}

// A log whose lines all end with LF, as a copy through a tool that turns
// CR LF into LF leaves it, has LF line ends, and stderr says so once; a
// log whose first line end is a CR is read as the board writes it.
TEST(EndToEnd, ALogWithLfLineEndsIsReadLineByLineAndSaid) {
  struct Case {
    const char* name;
    std::string log;
    std::string callers;
    bool lineFeedEnds;
  };
  std::string twoThousandLines;
  for (int n = 0; n < 2000; ++n) twoThousandLines += "++ (0012) user42 Logon 3 - Node 1\n";
  const Case cases[] = {
      {"LF", "++ a\n++ b\n++ c\n", "3", true},
      {"2,000 LF lines", twoThousandLines, "2000", true},
      {"CR LF", "++ a\r\n++ b\r\n++ c\r\n", "3", false},
      {"CR, then a bare LF", "++ a\r++ b\n++ c\r", "2", false},
  };
  const std::string note = "tallyboard: logs/122194.LOG has LF line ends; read line by line\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    std::filesystem::create_directory("logs");
    writeFile("logs/122194.LOG", c.log);
    BinaryResult result =
        BinaryRun({"--date=1994-12-21", "--format=csv", "--logs=logs"}).run(scratch.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.errors, c.lineFeedEnds ? note : "");
    EXPECT_EQ(csvField(result.output, eventKindKeyed("callers").key), c.callers);
  }
}

// Where stderr is the screen, the note follows the finished picture.
TEST(EndToEnd, AtATerminalTheLfNoteFollowsThePicture) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", "++ a\n++ b\n++ c\n");
  BinaryRun run({"today"});
  run.onTerminal = true;
  auto shown = runIn(scratch, run);
  EXPECT_EQ(shown->result.exitStatus, 0);
  std::string below;
  for (int row = screenLayout::statusRow + 1; row <= 25; ++row) below += shown->screen.rowText(row);
  EXPECT_NE(below.find("tallyboard: 122194.LOG has LF line ends; read line by line"),
            std::string::npos)
      << below;
  EXPECT_NE(shown->screen.rowText(screenLayout::statusRow).find("DONE!"), std::string::npos);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 3}}));
}

TEST(EndToEnd, ControlBytesInTheNameNeverReachTheTerminal) {
  ScratchDirectory scratch;
  // An empty log paints no banner, so the message stands on row 4.
  writeFile("122194.LOG", "");
  auto shown = runIn(scratch, BinaryRun({"\x1b]0;owned\x07\x1b[2J/today"}));
  EXPECT_EQ(shown->result.exitStatus, 1);
  // Looks for ESC with "]" and not for ESC alone, because the program's own colour sequences begin
  // with ESC too. In the message each control byte is shown as one "?": ESC, BEL and ESC again
  // make three.
  EXPECT_EQ(shown->result.output.find("\x1b]"), std::string::npos);
  EXPECT_EQ(shown->result.output.find('\x07'), std::string::npos);
  expectText(shown->screen, 4, 1,
             "Cannot create a file in directory ?]0;owned??[2J: No such file or directory.", 14, 1);
}

TEST(EndToEnd, FindsALowerCaseLogOnTheDayItIsNamedFor) {
  ScratchDirectory scratch;
  // The year 2000 is written "00", and a bare "++" is enough to count as a logon.
  writeFile("050100.log", "++\r\n++\r\n");
  auto shown = runIn(scratch, BinaryRun({"may"}, "2000-05-01 23:00:00"));
  EXPECT_EQ(shown->result.exitStatus, 0);
  expectText(shown->screen, 23, 60, "DONE!", colour::yellow, colour::black);
  EXPECT_EQ(chartBars(readFile("MAY.ASC")), barsOf({{"Callers", 2}}));
}

TEST(EndToEnd, AScreenNobodyReadsCostsNoBulletin) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  BinaryRun run({"--date=1994-12-21", "today"});
  run.closedStdout = true;
  // With the real clock the day has to come from --date, or the run would look for today's log.
  run.fakeClock = false;
  EXPECT_EQ(run.run(scratch.path()).exitStatus, 0);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), sampleBars);

  BinaryRun piped({"piped"});
  piped.start(scratch.path());
  // The reader goes away while the process may still be painting. Writing to a pipe without a
  // reader raises SIGPIPE, whose default action ends the process, hence the check of the signal as
  // well as the exit status.
  piped.closeOutput();
  BinaryResult result = piped.finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.signal, 0) << "not killed by SIGPIPE";
  EXPECT_EQ(chartBars(readFile("PIPED.ASC")), sampleBars);
}

// Output for a pager or another program that has gone away fails as in
// any Unix tool, and is not ended by SIGPIPE.
TEST(EndToEnd, StdoutWithoutAReaderIsAFailureOfTheWrite) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  // The first element spells out its type because the bare braces after it give the loop nothing
  // to deduce one from.
  for (std::vector<std::string> arguments : {std::vector<std::string>{"--help"},
                                             {"--version"},
                                             {"--date=1994-12-21", "--format=json"}}) {
    BinaryRun run(arguments);
    run.noReader = true;
    BinaryResult result = run.run(scratch.path());
    EXPECT_EQ(result.signal, 0) << arguments[0];
    EXPECT_EQ(result.exitStatus, 1) << arguments[0];
    EXPECT_EQ(result.errors, "tallyboard: Cannot write to standard output: Broken pipe.\n")
        << arguments[0];
  }
}

// As from cron with stdin closed: the counts are those of a run with it open.
TEST(EndToEnd, WithStdinClosedTheCountsAreAsWithItOpen) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  BinaryRun run({"--date=1994-12-21", "--days=2", "--format=csv"});
  run.fakeClock = false;
  const std::string counts = run.run(scratch.path()).output;
  ASSERT_NE(counts.find("\n1994-12-21,1994-12-21,true,1,"), std::string::npos) << counts;
  run.closedStdin = true;
  BinaryResult result = run.run(scratch.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output, counts);
}

// A closed stdout is no screen that stderr could be: the reason must still
// reach stderr, whichever way the run fails.
TEST(EndToEnd, WithStdoutClosedAFailureIsToldOnStderr) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string errors;
  };
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  const std::string noLog = "tallyboard: No Log file Found. (no 122094.LOG in " +
                            scratch.path().string() + ", in any letter case)\n";
  // The log is that of 12-21, so the runs for 12-20 fail for want of a log, the CSV run finds its
  // log and fails at the write, and the malformed date is refused as a usage error with status 2.
  const Case cases[] = {
      {{"--date=1994-12-20", "today"}, 1, noLog},
      {{"--date=1994-12-20", "--format=json"}, 1, noLog},
      {{"--date=1994-12-21", "--format=csv"},
       1,
       "tallyboard: Cannot write to standard output: Bad file descriptor.\n"},
      {{"--date=1994-12.21", "today"},
       2,
       "tallyboard: invalid date '1994-12.21': give a real day as YYYY-MM-DD, years 1900 to "
       "2099\nTry 'tallyboard --help'.\n"},
  };
  for (const Case& c : cases) {
    BinaryRun run(c.arguments);
    run.closedStdout = true;
    run.fakeClock = false;
    BinaryResult result = run.run(scratch.path());
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments[0];
    EXPECT_EQ(result.errors, c.errors) << c.arguments[0];
  }
  // One check after the loop is enough, since the cases share the scratch directory.
  EXPECT_FALSE(std::filesystem::exists("TODAY.ASC"));
}

// Run by a shell that first redirects as `redirections` say, as a user
// or a daemon may start us.
BinaryRun redirected(std::vector<std::string> arguments, const std::string& redirections) {
  BinaryRun run(std::move(arguments));
  run.runAs = {"sh", "-c", "exec \"$@\" " + redirections, "sh"};
  run.fakeClock = false;  // its library would take a closed number for a file of its own
  return run;
}

// Where the run's descriptor `fd` leads, and the access it was opened for.
std::string descriptorOf(pid_t run, int fd) {
  std::error_code error;
  std::string proc = "/proc/" + std::to_string(run);
  std::string target = std::filesystem::read_symlink(proc + "/fd/" + std::to_string(fd), error);
  std::ifstream info(proc + "/fdinfo/" + std::to_string(fd));
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("flags:", 0) != 0) continue;
    int flags = std::stoi(line.substr(line.find_first_not_of(" \t", 6)), nullptr, 8);
    if ((flags & O_PATH) != 0) return target + " path";
    int access = flags & O_ACCMODE;
    return target + (access == O_RDONLY ? " read" : access == O_WRONLY ? " write" : " both");
  }
  return target + " gone";
}

// Whoever starts the run may leave any of them closed; each is /dev/null
// for the whole run, before any of its files could take the number.
TEST(EndToEnd, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkfifo("122194.LOG", 0600), 0);
  // Held open here as a writer (not the run's: close-on-exec), so the run
  // waits in its read of the log.
  int log = ::open("122194.LOG", O_RDWR | O_CLOEXEC);
  ASSERT_GE(log, 0);
  BinaryRun run = redirected({"--date=1994-12-21", "today"}, "<&- >&- 2>&-");
  pid_t pid = run.start(scratch.path());
  const std::string fifo = (scratch.path() / "122194.LOG").string();
  bool reading = false;
  for (int tries = 0; !reading && tries < 500; ++tries) {
    for (int fd = 3; fd < 16 && !reading; ++fd) reading = descriptorOf(pid, fd) == fifo + " read";
    if (!reading) ::usleep(10000);
  }
  EXPECT_TRUE(reading) << "the run never opened its log";
  EXPECT_EQ(descriptorOf(pid, 0), "/dev/null read");
  EXPECT_EQ(descriptorOf(pid, 1), "/dev/null write");
  EXPECT_EQ(descriptorOf(pid, 2), "/dev/null write");
  ASSERT_EQ(::write(log, sampleLog.data(), sampleLog.size()),
            static_cast<ssize_t>(sampleLog.size()));
  ::close(log);
  EXPECT_EQ(run.finish().exitStatus, 0);
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), sampleBars);
}

// With stderr closed the temporary of a bulletin, or the screen's own
// descriptor, would take its number, and a note (here the one about a
// second name) would be written into the bulletin or onto the screen.
TEST(EndToEnd, WithStderrClosedABulletinIsAsAfterARunWithIt) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  std::filesystem::create_directory("text");
  std::map<std::string, std::string> published;
  for (const char* redirections : {"", "2>&- >/dev/null", "2>&-"}) {
    std::filesystem::remove("TODAY.ANS");
    writeFile("text/BULL5.ANS", "old colour");
    ASSERT_EQ(::link("text/BULL5.ANS", "TODAY.ANS"), 0);
    BinaryResult result =
        redirected({"--date=1994-12-21", "today"}, redirections).run(scratch.path());
    EXPECT_EQ(result.exitStatus, 0) << redirections << ": " << result.errors;
    EXPECT_EQ(result.output.find("has 2 links"), std::string::npos) << redirections;
    published[redirections] = readFile("TODAY.ANS") + readFile("TODAY.ASC");
    EXPECT_EQ(published[redirections], published[""]) << redirections;
    EXPECT_EQ(readFile("text/BULL5.ANS"), "old colour");
  }
  EXPECT_EQ(published[""].substr(0, 2), "\x01L");
}

// With stdout closed a descriptor the run opens for stderr would take its
// number: nothing meant for the screen or stdout may reach stderr then. A
// document has nowhere to go, and says so.
TEST(EndToEnd, WithStdoutClosedNothingMeantForItReachesStderr) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string errors;
  };
  const std::string nowhere = "tallyboard: Cannot write to standard output: Bad file descriptor.\n";
  const Case cases[] = {
      {{"--date=1994-12-21", "today"}, 0, ""},
      {{"--date=1994-12-21", "--format=json"}, 1, nowhere},
      {{"--help"}, 1, nowhere},
      {{"--version"}, 1, nowhere},
  };
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  for (const Case& c : cases) {
    // stderr where stdout was, a pipe, and stdout closed; stdin open for
    // writing too, as a terminal is, which stdout's writes must not take.
    BinaryResult result = redirected(c.arguments, "2>&1 >&- 0<>input").run(scratch.path());
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments.back();
    EXPECT_EQ(result.output, c.errors) << c.arguments.back();
    EXPECT_EQ(readFile("input"), "") << c.arguments.back();
  }
  EXPECT_EQ(chartBars(readFile("TODAY.ASC")), sampleBars);
}

// Each fault leaves the bulletins of the earlier run exactly as they were.
struct FaultCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string base;
  // Without a value the run keeps the limit it inherits.
  std::optional<rlim_t> fileSizeLimit;
  std::string message;
  int messageRow;  // 0: the row below the last banner
  int messageColumn;
};

// GoogleTest finds this by the argument's namespace and prints the name when a case fails;
// otherwise it would dump the bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Replays the banner sequence for a log of that many lines. At least one line is needed, since the
// row comes from the last banner.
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
  // Made for all cases, but met just by the base name "adir", whose file part is turned to upper
  // case.
  std::filesystem::create_directory("ADIR.ANS");
  BinaryRun run({c.base});
  run.fileSizeLimit = c.fileSizeLimit;
  auto shown = runIn(scratch, run);
  EXPECT_EQ(shown->result.exitStatus, 1);
  // A write past the file size limit raises SIGXFSZ, which ends a process by default; the run must
  // live on to report the error.
  EXPECT_EQ(shown->result.signal, 0);
  int row = c.messageRow != 0 ? c.messageRow : rowBelowLastBanner(sampleLines);
  expectText(shown->screen, row, c.messageColumn, c.message, colour::yellow, colour::blue);
  EXPECT_EQ(readFile("TODAY.ANS"), "colour bulletin of yesterday");
  EXPECT_EQ(readFile("TODAY.ASC"), "plain bulletin of yesterday");
  // A half-written bulletin must not stay behind under a temporary name either.
  EXPECT_EQ(leftoverTemporaries("."), std::vector<std::string>{});
}

// The limit of 600 lies between the two sizes: the colour bulletin fails while the plain one would
// fit, and still neither old file may change. The two name faults show up after the whole log is
// counted, below the last banner; the size fault comes during the writing, on the status row.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, BulletinFaults,
    ::testing::Values(
        FaultCase{"missingDirectory", "nope/today", std::nullopt,
                  "Cannot create a file in directory nope: No such file or directory.", 0, 1},
        FaultCase{"nameIsADirectory", "adir", std::nullopt,
                  "Cannot write bulletin ADIR.ANS: Is a directory.", 0, 1},
        // The colour bulletin is 788 bytes here, the plain one 458.
        FaultCase{"fileSizeLimitInTheColourBulletin", "today", 600,
                  "Cannot write bulletin TODAY.ANS: File too large.", 23, 31}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyboard::testing

namespace tallyboard::testing {
namespace {

struct LogCase {
  const char* name;
  // Called once the scratch directory exists, so that the relative names land in it.
  std::function<void()> makeLog;
  int exitStatus;
  std::string message;  // on row 4, or nothing for a run that succeeds
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class LogFaults : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogFaults, EndThroughTheTrapWithTheReason) {
  ScratchDirectory scratch;
  GetParam().makeLog();
  auto shown = runIn(scratch, BinaryRun({"today"}));
  EXPECT_EQ(shown->result.exitStatus, GetParam().exitStatus);
  if (!GetParam().message.empty()) {
    int row = rowBelowLastBanner(1);
    // rfind from position 0 asks whether the message begins with "Cannot". The message about a
    // line that is too long goes below one banner instead.
    if (GetParam().message.rfind("Cannot", 0) == 0) row = 4;  // failed before any line was read
    expectText(shown->screen, row, 1, GetParam().message, colour::yellow, colour::blue);
    EXPECT_FALSE(std::filesystem::exists("TODAY.ANS"));
  } else {
    expectText(shown->screen, 23, 60, "DONE!", colour::yellow, colour::black);
    EXPECT_EQ(chartBars(readFile("TODAY.ASC")), barsOf({{"Callers", 1}})) << "its one logon";
  }
}

// The limit is tried from both sides, the line end not counted: "++" and 32764 more make 32766
// bytes, which pass, and one more makes 32767, which fail.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, LogFaults,
    ::testing::Values(
        LogCase{"logIsADirectory", [] { std::filesystem::create_directory("122194.LOG"); }, 1,
                "Cannot read log file 122194.LOG: Is a directory."},
        LogCase{"lineOfTheLimitIsCounted",
                [] { writeFile("122194.LOG", "++" + std::string(32764, 'x') + "\r\n"); }, 0, ""},
        LogCase{"lineOneByteLongerFails",
                [] { writeFile("122194.LOG", "++" + std::string(32765, 'x') + "\r\n"); }, 1,
                "Log file 122194.LOG has a line longer than 32766 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A small tmpfs of our own, mounted in a user namespace so no privilege is needed.
TEST(EndToEnd, FullFileSystemLeavesTheOldBulletins) {
  ScratchDirectory scratch;
  writeFile("122194.LOG", sampleLog);
  std::filesystem::create_directory("small");
  // The trial mount lives in a namespace that ends with its shell, so "small" is an empty
  // directory again afterwards.
  std::string probe = "unshare -Urm sh -c 'mount -t tmpfs -o size=16k tmpfs small' 2>/dev/null";
  if (std::system(probe.c_str()) != 0)
    GTEST_SKIP() << "no user namespaces here to mount a small file system in";
  // With pages of 4 KiB the 16 KiB are used up: two pages for the filler and one for each old
  // bulletin. The program runs from the directory above, where the log is, and its screen and the
  // result go there too, because the mount is gone once the shell ends. The dollar sign is escaped
  // so that the inner shell expands the status, not the outer one.
  std::string script =
      "mount -t tmpfs -o size=16k tmpfs small && cd small && "
      "printf 'old colour' > TODAY.ANS && printf 'old plain' > TODAY.ASC && "
      "head -c 8192 /dev/zero > filler; "
      "(cd .. && LD_PRELOAD=" +
      fakeTimeLibrary() +
      " FAKETIME='@1994-12-21 10:00:00' TZ=UTC "
      "ASAN_OPTIONS=verify_asan_link_order=0 " TALLYBOARD_BINARY
      " small/today > screen.out); echo status=\\$? > ../result; "
      "cat TODAY.ANS TODAY.ASC >> ../result; echo >> ../result; ls -A >> ../result";
  // This is the status of the closing ls; the program's own status is in the result file.
  ASSERT_EQ(std::system(("unshare -Urm sh -c \"" + script + "\"").c_str()), 0);
  std::string result = readFile("result");
  // The old texts have no line end, so they run together. A temporary file left behind would show
  // up in the listing.
  EXPECT_EQ(result, "status=1\nold colourold plain\nTODAY.ANS\nTODAY.ASC\nfiller\n");
  VtermScreen screen;
  screen.feed(readFile("screen.out"));
  expectText(screen, rowBelowLastBanner(sampleLines), 1,
             "Cannot write bulletin small/TODAY.ANS: No space left on device.", colour::yellow,
             colour::blue);
}

}  // namespace
}  // namespace tallyboard::testing
