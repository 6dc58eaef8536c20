#!/usr/bin/env bash
# Times tallyboard against the tools an operator has at hand, in one run on
# the same log in the host BBS's style (1 GiB unless BYTES is given):
#   wc -l            the floor: reading the file and finding its line ends
#   grep -c '++'     one marker only
#   awk              the seven counts as an operator would write them
#   tallyboard       screen to /dev/null; its CPU time, which leaves out the pause
# Each figure is the median of RUNS runs (3 unless given). It first checks
# that awk and tallyboard count the same on a small log, then prints each
# time, each ratio, the memory and the cost of a day of 5,000 lines.
#   bench/compare.sh [BYTES [RUNS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bytes=${1:-1073741824}
runs=${2:-3}
build=$top/build-bench
cmake -S "$top" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DTALLYBOARD_BENCHMARKS=ON >/dev/null
cmake --build "$build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
today=$(date +%m%d%y).LOG
measure() { "$build/bench/measure" "$@"; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cpu_median() { for _ in $(seq "$runs"); do measure "$@" | field cpu_ms; done | median; }

counts_awk='/\+\+/ { c++ } / Hung up/ { h++ } /X-/ { x++ } /P\+/ { m++ } /E\+/ { m++ }
  /D-/ && !/QWK/ { d++ } /U\+/ && !/REP/ { u++ } /N\+/ { n++ }
  END { print c+0, h+0, x+0, m+0, d+0, u+0, n+0 }'

echo "== same work: awk's counts against tallyboard's bars on a small log"
mkdir "$work/small"
"$build/bench/make_log" --lines 60 > "$work/small/$today"
expected=$(awk "$counts_awk" "$work/small/$today")
(cd "$work/small" && "$build/tallyboard" check >/dev/null </dev/null)
# A bar has one block (0xB1) per event; rows are lines 7, 9, ... 19 of the plain bulletin.
bars=$(LC_ALL=C awk 'NR >= 7 && NR <= 19 && NR % 2 == 1 { print gsub(/\xb1/, "") }' "$work/small/CHECK.ASC" | tr '\n' ' ')
echo "awk:        $expected"
echo "tallyboard: ${bars% }"
[ "$expected" = "${bars% }" ] || { echo "the counts differ"; exit 1; }
for count in $expected; do [ "$count" -lt 67 ] || { echo "a bar is full; the check proves nothing"; exit 1; }; done

echo "== $bytes bytes, median of $runs runs, CPU seconds (user + system)"
"$build/bench/make_log" "$bytes" > "$work/$today"
cat "$work/$today" > /dev/null
wc=$(cpu_median wc -l "$work/$today")
grep=$(cpu_median grep -c '++' "$work/$today")
awk=$(cpu_median awk "$counts_awk" "$work/$today")
tally=$(cd "$work" && cpu_median "$build/tallyboard" today)
lines=$(wc -l < "$work/$today")
awk -v wc="$wc" -v grep="$grep" -v awk="$awk" -v tally="$tally" -v lines="$lines" 'BEGIN {
  printf "lines          %d\n", lines
  printf "wc -l          %8.3f s\n", wc / 1000
  printf "grep -c ++     %8.3f s\n", grep / 1000
  printf "awk            %8.3f s\n", awk / 1000
  printf "tallyboard     %8.3f s   %.1f ns a line\n", tally / 1000, tally * 1e6 / lines
  printf "tallyboard / wc -l     %6.2f   (target at most 4)\n", tally / wc
  printf "tallyboard / grep      %6.2f   (target below 1)\n", tally / grep
  printf "awk / tallyboard       %6.2f\n", awk / tally
}'

echo "== peak resident memory"
mkdir "$work/mib"
"$build/bench/make_log" 1048576 > "$work/mib/$today"
small=$(cd "$work/mib" && measure "$build/tallyboard" today | field maxrss_kb)
large=$(cd "$work" && measure "$build/tallyboard" today | field maxrss_kb)
echo "1 MiB log: $small KiB   $bytes-byte log: $large KiB   (target at most 8192, within 1024 of each other)"

echo "== a day of 5,000 lines, CPU beyond the pause (median of 9)"
mkdir "$work/day"
"$build/bench/make_log" --lines 5000 > "$work/day/$today"
day=$(cd "$work/day" && runs=9 cpu_median "$build/tallyboard" today)
echo "$day ms   (target at most 5)"
