/*
 * Builds small trees of directories and symbolic links in a scratch directory, gives their entries
 * pretended owners, and checks where CheckedWalk ends up or with which words it refuses. The
 * fixture lays out the fixed tree, the test body adds the links of one case, and walk() turns
 * either outcome into a single string. That string is compared with the case's expectation once
 * the placeholders for user names are filled in. Owners have to be reported before the walk
 * starts, since its decisions rest on them.
 */
#include "platform/checked_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/name_lookup.h"
#include "tests/testing/fake_services.h"

namespace tallyboard::testing {
namespace {

// Users as the walk tells them apart: the one running, root, and two others.
enum class User { me, root, other, third };

// Root is 0 and the running user is asked for, so a run as root makes `me` and `root` the same
// user. The other two numbers need no account: they are only reported as owners, and userName
// falls back to the number.
uid_t uidOf(User user) {
  switch (user) {
    case User::me:
      return ::geteuid();
    case User::root:
      return 0;
    case User::other:
      return 4242;
    case User::third:
      return 4343;
  }
  // Reached only by a value that is no enumerator; without it such a value would run off the end
  // of a function that must return one.
  return 0;
}

// `path` is relative to the scratch directory, but a relative `text` counts from the directory
// holding the link, as for any symbolic link: "../roots" at gfiles/up means roots, not a sibling
// of the scratch directory.
struct Link {
  const char* path;
  const char* text;  // "@" at its start stands for the scratch directory
  User maker;
};

// `reached` is compared word for word with what walk() returns, so it must follow that format,
// including " (new)" for an entry that does not exist yet. OTHER and THIRD in it are placeholders
// for user names.
struct WalkCase {
  const char* name;
  std::vector<Link> links;
  const char* walked;  // a path from the scratch directory, its last name the entry
  // Where the entry really is, and as the walk names it; or the refusal.
  const char* reached;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name
// instead of as the raw bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

// The other user's board with a directory below it, a bulletin directory
// of theirs, and a directory of root's with root's file, as on a board
// whose home sits in one of root's directories.
class CheckedWalkOwners : public ::testing::TestWithParam<WalkCase> {
 protected:
  // The relative paths here and the comparison with scratch.path() in walk() agree only while the
  // scratch directory is the working directory.
  CheckedWalkOwners() : files(real) {
    std::filesystem::create_directories("board/sub");
    std::filesystem::create_directory("gfiles");
    std::filesystem::create_directory("roots");
    writeFile("board/mine.txt", "theirs");
    writeFile("roots/secret", "root's");
    // Owners are reported rather than really changed, because giving a file to another user takes
    // root's rights and the tests should run without them.
    for (const char* path : {"board", "board/sub", "board/mine.txt", "gfiles"})
      files.reportOwner(path, uidOf(User::other));
    for (const char* path : {"roots", "roots/secret"}) files.reportOwner(path, 0);
  }

  // "where/it/is as where/the/walk/says", or the failure's text.
  std::string walk(const std::string& path) {
    // The last name goes to entry() and the rest to directory(), so "gfiles/up/.." tests ".." as
    // the entry itself, while "gfiles/up/../roots/secret" tests it on the way.
    auto names = splitPath(path, "/", false);
    PathName last = names.back();
    names.pop_back();
    try {
      CheckedWalk walk(files, "Refused " + path, "No directory");
      CheckedEntry directory = walk.directory(names, false);
      CheckedEntry entry = walk.entry(directory, last);
      // The descriptor's link in /proc tells where the kernel says the directory is, independently
      // of the path the walk reports. lexically_relative only compares text, so scratch.path()
      // must itself be free of symbolic links.
      std::string really =
          std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(entry.directory.fd()))
              .lexically_relative(scratch.path())
              .string();
      // Both halves are needed: for gfiles/today leading to ../board/mine.txt the result is
      // "board/mine.txt as gfiles/../board/mine.txt", the real place first and then the walk's own
      // account of it.
      return joinPath(really, entry.name) + (entry.info ? "" : " (new)") + " as " +
             joinPath(entry.path, entry.name);
    } catch (const Failure& failure) {
      // Only a Failure counts as a refusal; any other exception passes through and fails the test.
      return failure.what();
    }
  }

  // Members are built in this order: `files` is constructed from `real`, so `real` has to stay
  // above it.
  ScratchDirectory scratch;
  PosixFileSystem real;
  FaultyFileSystem files;
};

// "user root" stands literally in the expectations, so user 0 must have the login name root where
// the tests run.
std::string withUserNames(std::string text) {
  for (auto [word, user] : {std::pair{"OTHER", User::other}, {"THIRD", User::third}}) {
    // Each search starts at the front again, so the name put in must not contain the word it
    // replaces.
    for (std::size_t at; (at = text.find(word)) != std::string::npos;)
      text.replace(at, std::string(word).size(), userName(uidOf(user)));
  }
  return text;
}

TEST_P(CheckedWalkOwners, FollowsALinkOnlyAsFarAsItsMakerMayLead) {
  const WalkCase& c = GetParam();
  // The order of the links does not matter, since a symbolic link may be made before its target:
  // gfiles/hop can point to "up" before gfiles/up exists.
  for (const Link& link : c.links) {
    std::string text = link.text;
    // An absolute text can't be written in the table because the scratch directory's path is known
    // only at run time. "@/roots" becomes that path followed by "/roots".
    if (text.front() == '@') text = scratch.path().string() + text.substr(1);
    std::filesystem::create_symlink(text, link.path);
    files.reportOwner(link.path, uidOf(link.maker));
  }
  EXPECT_EQ(walk(c.walked), withUserNames(c.reached));
}

const std::string dotDot = "\"..\" climbs out of ";

// The tree stays the same, so cases differ in links, makers and path walked. In
// dotDotBackBelowAndThenOut, gfiles/up leads to board at depth 0, sub makes it 1, the first ".."
// returns to 0 and the second is refused. In a chain the refusal names the outermost foreign link:
// gfiles/hop when another user made both, gfiles/up when root made hop. Case names become test
// names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Links, CheckedWalkOwners,
    ::testing::Values(
        WalkCase{"none",
                 {},
                 "board/sub/../../roots/secret",
                 "roots/secret as board/sub/../../roots/secret"},
        WalkCase{"ownToADirectoryOfRoot",
                 {{"gfiles/up", "../roots", User::me}},
                 "gfiles/up/secret",
                 "roots/secret as gfiles/up/secret"},
        WalkCase{"ofRootToADirectoryOfRoot",
                 {{"gfiles/up", "../roots", User::root}},
                 "gfiles/up/secret",
                 "roots/secret as gfiles/up/secret"},
        WalkCase{"ofRootToADirectoryOfAnother",
                 {{"gfiles/up", "../board", User::root}},
                 "gfiles/up/mine.txt",
                 "board/mine.txt as gfiles/up/mine.txt"},
        WalkCase{"foreignToItsOwnDirectory",
                 {{"gfiles/up", "../board", User::other}},
                 "gfiles/up/mine.txt",
                 "board/mine.txt as gfiles/up/mine.txt"},
        WalkCase{"foreignToADirectoryOfRoot",
                 {{"gfiles/up", "../roots", User::other}},
                 "gfiles/up/secret",
                 "Refused gfiles/up/secret: a link of user OTHER to a directory of user root."},
        WalkCase{"foreignWithAnAbsoluteTextToADirectoryOfRoot",
                 {{"gfiles/up", "@/roots", User::other}},
                 "gfiles/up/secret",
                 "Refused gfiles/up/secret: a link of user OTHER to a directory of user root."},
        WalkCase{"foreignToADirectoryOfAnotherUser",
                 {{"gfiles/up", "../board", User::third}},
                 "gfiles/up/mine.txt",
                 "Refused gfiles/up/mine.txt: a link of user THIRD to a directory of user OTHER."},
        WalkCase{"foreignEntryToAFileOfRoot",
                 {{"gfiles/today", "../roots/secret", User::other}},
                 "gfiles/today",
                 "Refused gfiles/today: a link of user OTHER to a file of user root."},
        WalkCase{"foreignEntryToItsOwnFile",
                 {{"gfiles/today", "../board/mine.txt", User::other}},
                 "gfiles/today",
                 "board/mine.txt as gfiles/../board/mine.txt"},
        WalkCase{"foreignEntryToAFileToBeMadeInADirectoryOfRoot",
                 {{"gfiles/today", "../roots/new", User::other}},
                 "gfiles/today",
                 "Refused gfiles/today: a link of user OTHER to a file in a directory of user "
                 "root."},
        WalkCase{"foreignEntryToAFileToBeMadeInItsOwnDirectory",
                 {{"gfiles/today", "../board/new", User::other}},
                 "gfiles/today",
                 "board/new (new) as gfiles/../board/new"},
        // Each link of a chain answers for itself.
        WalkCase{"aChainOfRootThenForeign",
                 {{"gfiles/hop", "up", User::root}, {"gfiles/up", "../roots", User::other}},
                 "gfiles/hop/secret",
                 "Refused gfiles/hop/secret: a link of user OTHER to a directory of user root."},
        WalkCase{"aChainOfForeignThenRoot",
                 {{"gfiles/hop", "up", User::other}, {"gfiles/up", "../roots", User::root}},
                 "gfiles/hop/secret",
                 "Refused gfiles/hop/secret: a link of user OTHER to a directory of user root."},
        WalkCase{"aForeignLinkInsideTheTextOfOneOfRoot",
                 {{"gfiles/up", "../board/in/secret", User::root},
                  {"board/in", "../roots", User::other}},
                 "gfiles/up",
                 "Refused gfiles/up: a link of user OTHER to a directory of user root."},
        WalkCase{
            "aLinkOfItsOwnInsideTheTextOfAForeignOne",
            {{"gfiles/up", "../board/in/mine.txt", User::other}, {"board/in", ".", User::other}},
            "gfiles/up",
            "board/mine.txt as gfiles/../board/in/mine.txt"},
        // The link's maker chose where a ".." after it lands.
        WalkCase{"dotDotAfterAForeignLink",
                 {{"gfiles/up", "../board", User::other}},
                 "gfiles/up/../roots/secret",
                 "Refused gfiles/up/../roots/secret: \"..\" climbs out of gfiles/up, a link of "
                 "user OTHER."},
        WalkCase{"dotDotAsTheEntryAfterAForeignLink",
                 {{"gfiles/up", "../board", User::other}},
                 "gfiles/up/..",
                 "Refused gfiles/up/..: \"..\" climbs out of gfiles/up, a link of user OTHER."},
        WalkCase{"dotDotBelowWhereAForeignLinkLeads",
                 {{"gfiles/up", "../board", User::other}},
                 "gfiles/up/sub/../mine.txt",
                 "board/mine.txt as gfiles/up/sub/../mine.txt"},
        WalkCase{"dotDotBackBelowAndThenOut",
                 {{"gfiles/up", "../board", User::other}},
                 "gfiles/up/sub/../../roots/secret",
                 "Refused gfiles/up/sub/../../roots/secret: \"..\" climbs out of gfiles/up, a "
                 "link of user OTHER."},
        WalkCase{"dotDotAfterAnOwnLink",
                 {{"gfiles/up", "../board", User::me}},
                 "gfiles/up/../roots/secret",
                 "roots/secret as gfiles/up/../roots/secret"},
        WalkCase{"dotDotAfterALinkOfRootToAForeignOne",
                 {{"gfiles/hop", "up", User::root}, {"gfiles/up", "../board", User::other}},
                 "gfiles/hop/../roots/secret",
                 "Refused gfiles/hop/../roots/secret: \"..\" climbs out of gfiles/up, a link of "
                 "user OTHER."},
        WalkCase{"dotDotInsideTheTextOfALinkOfRootAfterAForeignOne",
                 {{"gfiles/r", "up/../roots", User::root}, {"gfiles/up", "../board", User::other}},
                 "gfiles/r/secret",
                 "Refused gfiles/r/secret: \"..\" climbs out of gfiles/up, a link of user "
                 "OTHER."},
        WalkCase{"dotDotInTheTextOfALinkBelowWhereAForeignOneLed",
                 {{"gfiles/up", "../board", User::other}, {"board/back", "..", User::other}},
                 "gfiles/up/back/roots/secret",
                 "Refused gfiles/up/back/roots/secret: \"..\" climbs out of gfiles/up, a link of "
                 "user OTHER."},
        WalkCase{"dotDotInTheTextOfAnEntryBelowWhereAForeignLinkLed",
                 {{"gfiles/up", "../board", User::other},
                  {"board/today", "../roots/secret", User::other}},
                 "gfiles/up/today",
                 "Refused gfiles/up/today: \"..\" climbs out of gfiles/up, a link of user OTHER."},
        WalkCase{"dotDotInTheTextOfAForeignLinkThatStaysItsOwn",
                 {{"gfiles/up", "../board/sub/..", User::other}},
                 "gfiles/up/mine.txt",
                 "board/mine.txt as gfiles/up/mine.txt"},
        WalkCase{"dotDotAfterAChainOfForeignLinks",
                 {{"gfiles/hop", "up", User::other}, {"gfiles/up", "../board", User::other}},
                 "gfiles/hop/../roots/secret",
                 "Refused gfiles/hop/../roots/secret: \"..\" climbs out of gfiles/hop, a link of "
                 "user OTHER."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyboard::testing
