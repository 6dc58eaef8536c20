#!/usr/bin/env bash
# scripts/mutants.sh on a program of two commits with one test: the faults
# it plants in the second commit's lines and in no other, and what each
# does to the test (caught, survived, did not build, timed out).
set -euo pipefail
export LC_ALL=C
script=$1/scripts/mutants.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "$1"; exit 1; }
commit() { git add -A && git -c user.name=test -c user.email=test@localhost commit -qm "$1"; }

git init -q -b main
printf '/build*/\n' >.gitignore
# A test that always fails: the script must leave tests of that name out.
cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(calc LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(GTest REQUIRED)
include(GoogleTest)
enable_testing()
add_executable(calc calc.cc five.cc)
add_executable(five_test five_test.cc five.cc)
target_link_libraries(five_test PRIVATE GTest::gtest_main)
gtest_discover_tests(five_test)
add_test(NAME Calc.TwoAndThreeAreFive COMMAND calc 2 3)
add_test(NAME Documents.TooSlowForEveryFault COMMAND false)
CMAKE
echo 'bool isFive(int sum);' >five.h
cat >five.cc <<'CC'
#include "five.h"

bool isFive(int sum) {
  return 5 == sum;
}
CC
cat >five_test.cc <<'CC'
#include "five.h"

#include <gtest/gtest.h>

TEST(Five, OnlyFiveIs) {
  EXPECT_TRUE(isFive(5));
  EXPECT_FALSE(isFive(4) || isFive(6));
}
CC
cat >calc.cc <<'CC'
#include <cstdlib>

#include "five.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  return isFive(std::atoi(argv[1]) + std::atoi(argv[2])) ? 0 : 1;
}
CC
commit one
sed -i 's/5 == sum/sum == 5/' five.cc
cat >calc.cc <<'CC'
#include <unistd.h>
#include <string_view>
#include <cstdio>
#include <cstdlib>

#include "five.h"
#define LIMIT 3

// Adds two numbers: a < b, or a == b && 1.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  bool verbose = false;
  char name[3] = "ab";
  if (argc > 3 || verbose) pause();
  const int sum = std::atoi(argv[1]) + std::atoi(argv[2]);
  std::string_view note = "sum == 5 && 1";
  std::fflush(stdout);
  return isFive(sum) ? EXIT_SUCCESS : EXIT_FAILURE;
}
CC
mkdir tests bench fuzz
for test_code in tests/helper.cc bench/calc.cc fuzz/calc.cc; do
  echo 'int x = 1 < 2 && true;' >"$test_code"
done
echo 'int y = 1 < 2 && true;' >>five_test.cc
commit two

faults='calc.cc:12: true and false flipped: bool verbose = false; -> bool verbose = true;
calc.cc:13: constant off by one: char name[3] = "ab"; -> char name[4] = "ab";
calc.cc:13: constant off by one: char name[3] = "ab"; -> char name[2] = "ab";
calc.cc:14: comparison turned: if (argc > 3 || verbose) pause(); -> if (argc >= 3 || verbose) pause();
calc.cc:14: && and || swapped: if (argc > 3 || verbose) pause(); -> if (argc > 3 && verbose) pause();
calc.cc:14: constant off by one: if (argc > 3 || verbose) pause(); -> if (argc > 4 || verbose) pause();
calc.cc:14: constant off by one: if (argc > 3 || verbose) pause(); -> if (argc > 2 || verbose) pause();
calc.cc:15: constant off by one: const int sum = std::atoi(argv[1]) + std::atoi(argv[2]); -> const int sum = std::atoi(argv[2]) + std::atoi(argv[2]);
calc.cc:15: constant off by one: const int sum = std::atoi(argv[1]) + std::atoi(argv[2]); -> const int sum = std::atoi(argv[0]) + std::atoi(argv[2]);
calc.cc:15: constant off by one: const int sum = std::atoi(argv[1]) + std::atoi(argv[2]); -> const int sum = std::atoi(argv[1]) + std::atoi(argv[3]);
calc.cc:15: constant off by one: const int sum = std::atoi(argv[1]) + std::atoi(argv[2]); -> const int sum = std::atoi(argv[1]) + std::atoi(argv[1]);
calc.cc:17: statement dropped: std::fflush(stdout); -> {}
calc.cc:18: return of the other branch: return isFive(sum) ? EXIT_SUCCESS : EXIT_FAILURE; -> return isFive(sum) ? EXIT_FAILURE : EXIT_SUCCESS;
five.cc:4: comparison turned: return sum == 5; -> return sum != 5;
five.cc:4: constant off by one: return sum == 5; -> return sum == 6;
five.cc:4: constant off by one: return sum == 5; -> return sum == 4;
five.cc:4: return of the other branch: return sum == 5; -> return !(sum == 5);'
diff <(echo "$faults") <("$script" --list) || fail "on main, against main~1, --list shows other faults"
all=$("$script" --list --all)
[ "$(grep -c '^calc.cc:11: ' <<<"$all")" = 5 ] && [ "$(grep -Fx -c -f <(echo "$faults") <<<"$all")" = 17 ] &&
  [ "$(wc -l <<<"$all")" = 22 ] || fail "--all lists other faults: $all"

diff <(grep '^five.cc:' <<<"$faults") <("$script" --list five.cc) || fail "FILE lists faults of other files"
[ -z "$("$script" --list --base HEAD)" ] || fail "--base HEAD, with nothing changed since, lists faults"

one_a_line=$("$script" --list --max-per-line 1)
[ "$(cut -d: -f1,2 <<<"$one_a_line" | sort | uniq -d)" = "" ] && [ "$(wc -l <<<"$one_a_line")" = 7 ] ||
  fail "--max-per-line 1 keeps other than one fault of each line: $one_a_line"
[ "$one_a_line" = "$("$script" --list --max-per-line 1)" ] || fail "--max-per-line chooses other faults each run"

output=$("$script" --jobs 2 --timeout 1)
grep -qx 'mutants: planted 17, caught 9, survived 4, did not build 1, timed out 3, in [0-9]*m[0-9][0-9]s' <<<"$output" ||
  fail "the run counts otherwise: $output"
survivors='calc.cc:13: constant off by one: char name[3] = "ab"; -> char name[4] = "ab";
calc.cc:14: && and || swapped: if (argc > 3 || verbose) pause(); -> if (argc > 3 && verbose) pause();
calc.cc:14: constant off by one: if (argc > 3 || verbose) pause(); -> if (argc > 4 || verbose) pause();
calc.cc:17: statement dropped: std::fflush(stdout); -> {}'
diff <(grep -Fx -f <(echo "$faults") <<<"$output" | sort) <(echo "$survivors") || fail "other survivors: $output"
grep -qx "mutants: every fault and its outcome in $scratch/build-mutants/mutants.tsv" <<<"$output" ||
  fail "the table of outcomes is not named: $output"
# The in-process test first: it is the one that catches the faults in five.cc.
outcomes='timed out	calc.cc	12	true and false flipped	Calc.TwoAndThreeAreFive
survived	calc.cc	13	constant off by one	
did not build	calc.cc	13	constant off by one	calc.cc:13:18: error
timed out	calc.cc	14	comparison turned	Calc.TwoAndThreeAreFive
survived	calc.cc	14	&& and || swapped	
survived	calc.cc	14	constant off by one	
timed out	calc.cc	14	constant off by one	Calc.TwoAndThreeAreFive
caught	calc.cc	15	constant off by one	Calc.TwoAndThreeAreFive
caught	calc.cc	15	constant off by one	Calc.TwoAndThreeAreFive
caught	calc.cc	15	constant off by one	Calc.TwoAndThreeAreFive
caught	calc.cc	15	constant off by one	Calc.TwoAndThreeAreFive
survived	calc.cc	17	statement dropped	
caught	calc.cc	18	return of the other branch	Calc.TwoAndThreeAreFive
caught	five.cc	4	comparison turned	Five.OnlyFiveIs
caught	five.cc	4	constant off by one	Five.OnlyFiveIs
caught	five.cc	4	constant off by one	Five.OnlyFiveIs
caught	five.cc	4	return of the other branch	Five.OnlyFiveIs'
diff <(tail -n +2 build-mutants/mutants.tsv | cut -f1-4,7 | sed 's/\(\t[^\t]*error\).*/\1/') <(echo "$outcomes") ||
  fail "the table says otherwise"
[ -z "$(git status --porcelain)" ] || fail "the run changed the sources: $(git status --porcelain)"
for copy in build-mutants/worker*/sources/calc.cc; do
  cmp -s calc.cc "$copy" || fail "a fault stays in $copy"
done

# On a branch, against where it left main, two commits behind it: its own
# change only.
git checkout -q -b topic
sed -i 's/argc < 3/argc < 4/' calc.cc
commit topic
git checkout -q main
sed -i 's/sum == 5/sum == 2 + 3/' five.cc
commit three
echo 'Adds two numbers.' >NOTES
commit four
git checkout -q topic
topic_faults='calc.cc:11: comparison turned: if (argc < 4) return 2; -> if (argc <= 4) return 2;
calc.cc:11: constant off by one: if (argc < 4) return 2; -> if (argc < 5) return 2;
calc.cc:11: constant off by one: if (argc < 4) return 2; -> if (argc < 3) return 2;
calc.cc:11: constant off by one: if (argc < 4) return 2; -> if (argc < 4) return 3;
calc.cc:11: constant off by one: if (argc < 4) return 2; -> if (argc < 4) return 1;'
diff <(echo "$topic_faults") <("$script" --list) || fail "on a branch, --list shows other faults"
