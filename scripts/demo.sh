#!/usr/bin/env bash
# Builds tallyboard, runs it on the bundled sample log as today's log in a
# scratch directory, and shows the colour bulletin it wrote.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build-demo" -DTALLYBOARD_TESTS=OFF >/dev/null
cmake --build "$top/build-demo" -j"$(nproc)" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$top/sample/sample.log" "$scratch/$(date +%m%d%y).LOG"
cd "$scratch"
"$top/build-demo/tallyboard" today
echo
echo "TODAY.ANS as a caller sees it:"
tail -n +2 TODAY.ANS | iconv -f CP437 -t UTF-8
