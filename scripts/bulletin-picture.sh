#!/usr/bin/env bash
# Renders docs/sample-bulletin.png, the colour bulletin a caller sees, from a
# real run on the bundled sample log, docs/sample-week.png, the table of a
# week of such logs, and docs/sample-months.png, the table of six months of
# them, and docs/sample-busiest.png, the ten busiest days of those months
# (needs ansilove, Debian package ansilove).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build-demo" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build-demo" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$top/sample/sample.log" "$scratch/122194.LOG"
(cd "$scratch" && "$top/build-demo/tallyboard" --date=1994-12-21 today >/dev/null </dev/null)
# A week of the sample day, cut short by a different number of lines each
# day, with the Sunday missing.
lines=$(wc -l < "$top/sample/sample.log")
for day in 15 16 17 19 20 21; do
  head -n $((lines - (day % 7) * 9)) "$top/sample/sample.log" > "$scratch/12${day}94.LOG"
done
(cd "$scratch" && "$top/build-demo/tallyboard" --date=1994-12-21 --days=7 week >/dev/null </dev/null)
# Six months to 12-21-1994 of the sample day cut short likewise, a night
# in nine without a log and a July the board was down.
mkdir "$scratch/months"
for n in $(seq 0 173); do
  day=$(date -u -d "1994-12-21 - $n days" +%m%d%y)
  [ $((n % 9)) -eq 4 ] || [ "${day:0:2}" = 07 ] && continue
  head -n $((lines - (n % 7) * 9)) "$top/sample/sample.log" > "$scratch/months/$day.LOG"
done
(cd "$scratch/months" && "$top/build-demo/tallyboard" --date=1994-12-21 --months=6 ../months >/dev/null </dev/null)
# The ten busiest days of those six months.
(cd "$scratch/months" && "$top/build-demo/tallyboard" --date=1994-12-21 --months=6 --top=10 ../busiest >/dev/null </dev/null)
# The first line (0x01 "L") is for the BBS, not for the caller.
for name in today week months busiest; do
  upper=$(echo "$name" | tr a-z A-Z)
  tail -n +2 "$scratch/$upper.ANS" > "$scratch/$name.ans"
done
ansilove -q -c 80 -o "$top/docs/sample-bulletin.png" "$scratch/today.ans"
ansilove -q -c 80 -o "$top/docs/sample-week.png" "$scratch/week.ans"
ansilove -q -c 80 -o "$top/docs/sample-months.png" "$scratch/months.ans"
ansilove -q -c 80 -o "$top/docs/sample-busiest.png" "$scratch/busiest.ans"
echo "wrote docs/sample-bulletin.png, docs/sample-week.png, docs/sample-months.png and docs/sample-busiest.png"
