#!/usr/bin/env bash
# Renders docs/sample-bulletin.png, the colour bulletin a caller sees, from a
# real run on the bundled sample log (needs ansilove, Debian package ansilove).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build-demo" -DTALLYBOARD_TESTS=OFF >/dev/null
cmake --build "$top/build-demo" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$top/sample/sample.log" "$scratch/122194.LOG"
(cd "$scratch" && LD_PRELOAD=$(dpkg -L libfaketime | grep 'libfaketime.so.1$' | head -n 1) \
  FAKETIME='@1994-12-21 23:55:00' TZ=UTC "$top/build-demo/tallyboard" today >/dev/null </dev/null)
# The first line (0x01 "L") is for the BBS, not for the caller.
tail -n +2 "$scratch/TODAY.ANS" > "$scratch/shown.ans"
ansilove -q -c 80 -o "$top/docs/sample-bulletin.png" "$scratch/shown.ans"
echo "wrote docs/sample-bulletin.png"
