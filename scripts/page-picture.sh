#!/usr/bin/env bash
# Renders docs/sample-page.png, the html page of a week of the bundled sample
# log as Debian's chromium shows it 1000 pixels wide, from a real run (needs
# what scripts/install-deps.sh installs for the browser tests).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build-demo" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build-demo" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The week of the bulletin pictures: the sample day cut short by a
# different number of lines each day, with the Sunday missing.
lines=$(wc -l < "$top/sample/sample.log")
for day in 15 16 17 19 20 21; do
  head -n $((lines - (day % 7) * 9)) "$top/sample/sample.log" > "$scratch/12${day}94.LOG"
done
"$top/build-demo/tallyboard" --format=html --title="Dark Realm BBS" --date=1994-12-21 --days=7 \
  --logs="$scratch" --output="$scratch/stats.html" </dev/null
(cd "$top/tests/browser" && node picture.mjs "$scratch/stats.html" "$top/docs/sample-page.png")
echo "wrote docs/sample-page.png"
