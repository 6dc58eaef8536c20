#!/usr/bin/env bash
# What a table costs in a board's log directory of twenty years: 7,300 logs
# in small letters, as many boards write them, the last 730 days with 5,000
# lines each and the older ones small. Each figure is the CPU time (user +
# system) of the whole process, the median of RUNS runs (5 unless given),
# the two runs of a pair taken in turn:
#   --months=24 in that directory   against one day over one log holding
#                                   the same 730 logs' bytes
#   the day chart in that directory against the same run beside its log alone
#                                   (three times RUNS pairs: a run of a few ms)
#   --years=20 in that directory    against one day over all 7,300 logs' bytes
#                                   (once the program has --years)
# and, where strace is at hand, the system calls of the --months=24 run.
#   bench/log_directory.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build=$top/build-bench
cmake -S "$top" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DTALLYBOARD_BENCHMARKS=ON >/dev/null
cmake --build "$build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tally=$build/tallyboard
day=2026-12-31
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The callers of every entry of a JSON document, summed: the same work
# must count the same.
callers() { grep '^ *{"first"' | grep -o '"callers": [0-9]*' | awk '{ s += $2 } END { print s + 0 }'; }

echo "== making 7,300 logs (the last 730 of 5,000 lines each)"
mkdir "$work/logs" "$work/alone" "$work/one" "$work/all" "$work/gfiles"
"$build/bench/make_log" --lines 5000 > "$work/busy"
"$build/bench/make_log" --lines 50 > "$work/quiet"
for n in $(seq 0 7299); do
  name=$(date -u -d "$day - $n days" +%m%d%y).log
  if [ "$n" -lt 730 ]; then cp "$work/busy" "$work/logs/$name"; else cp "$work/quiet" "$work/logs/$name"; fi
done
# Oldest first, as a table reads them.
newest=$(date -u -d "$day" +%m%d%y).log
find "$work/logs" -name '*.log' -printf '%f\n' | sort -k1.5,1.6n -k1.1,1.4n > "$work/names"
tail -n 730 "$work/names" | sed "s|^|$work/logs/|" | xargs cat > "$work/one/$newest"
sed "s|^|$work/logs/|" "$work/names" | xargs cat > "$work/all/$newest"
cp "$work/busy" "$work/alone/$newest"
cat "$work/logs"/* "$work/one/$newest" "$work/all/$newest" > /dev/null

# Pairs of runs, A then B, PAIRS times; prints the medians and their ratio.
compare() {
  local a=$1 b=$2 pairs=$3
  : > "$work/a"
  : > "$work/b"
  for _ in $(seq "$pairs"); do
    # shellcheck disable=SC2086
    "$build/bench/measure" $a | field cpu_ms >> "$work/a"
    # shellcheck disable=SC2086
    "$build/bench/measure" $b | field cpu_ms >> "$work/b"
  done
  local ma mb
  ma=$(median < "$work/a")
  mb=$(median < "$work/b")
  awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%9.1f ms  against %9.1f ms   %.3f times\n", a, b, a / b }'
}

table="$tally --date=$day --format=json --logs=$work/logs"
oneDay="$tally --date=$day --format=json --logs=$work/one"
echo "== the same work: callers counted"
echo "--months=24: $($table --months=24 | callers)   one log of its bytes: $($oneDay | callers)"

echo "== CPU time, median of $runs runs"
printf '%-44s' "--months=24 / one day over its bytes"
compare "$table --months=24" "$oneDay" "$runs"
echo "   (target at most 1.15)"
printf '%-44s' "day chart here / beside its log alone"
compare "$tally --date=$day --logs=$work/logs $work/gfiles/today" \
  "$tally --date=$day --logs=$work/alone $work/gfiles/today" $((runs * 3))
echo "   (target at most 1.1)"
if "$tally" --help | grep -q -- '--years'; then
  allDays="$tally --date=$day --format=json --logs=$work/all"
  echo "--years=20: $($table --years=20 | callers)   one log of all bytes: $($allDays | callers)"
  printf '%-44s' "--years=20 / one day over all bytes"
  compare "$table --years=20" "$allDays" "$runs"
  echo "   (target at most 1.15)"
else
  echo "--years=20: not measured, this tallyboard has no --years"
fi

# The calls of a --months=24 run, as `strace -c -f` counts them.
system_calls() {
  # shellcheck disable=SC2086
  strace -c -f -o "$work/strace" $table --months=24 > /dev/null
  awk '$NF == "getdents64" { listing = $4 }
       $NF == "total" { printf "getdents64 calls: %d; all calls: %d, %.1f a log\n", listing, $4, $4 / 730 }' \
    "$work/strace"
}

if command -v strace > /dev/null; then
  echo "== system calls of --months=24 (strace -c -f), 730 logs"
  system_calls
  sed -n '/openat\|newfstatat\|read$\|close\|poll\|lseek\|fcntl\|getdents64/p' "$work/strace"
  # A day without its log may be under another case of letters: the one listing.
  rm "$work/logs/$(date -u -d "$day - 100 days" +%m%d%y).log"
  echo "== the same with one day's log missing"
  system_calls
fi
