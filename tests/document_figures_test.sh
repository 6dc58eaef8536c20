#!/usr/bin/env bash
# The figures README and the manual page give for the day's bulletins, "21
# lines" and "seven bars", against the bulletins a real run writes from the
# sample log: a line or a kind added to the chart fails here until both
# documents say so.
set -euo pipefail
export LC_ALL=C
binary=$(realpath "$1")
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$source/sample/sample.log" "$scratch/122194.LOG"
(cd "$scratch" && "$binary" --date=1994-12-21 today </dev/null >/dev/null)

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
words=(zero one two three four five six seven eight nine ten eleven twelve)

for bulletin in TODAY.ASC TODAY.ANS; do
  lines=$(grep -c $'\r$' "$scratch/$bulletin")
  [ "$lines" -eq "$(wc -l <"$scratch/$bulletin")" ] || fail "$bulletin: a line without CR LF"
  # A bar's row: its label, the axis, then the bar's shade blocks.
  bars=$(tr -d '\r' <"$scratch/$bulletin" | sed 's/\x1b\[[0-9;]*m//g' | grep -c $'^[^ ][^\xb3]*\xb3\xb1' || true)
  [ "$bars" -gt 0 ] || fail "$bulletin: no bar found"
  grep -q "^Both bulletins are $lines lines of" "$source/README.md" ||
    fail "README does not say the bulletins are $lines lines ($bulletin)"
  grep -q "^The bulletins: $lines lines of" "$source/man/tallyboard.1" ||
    fail "the manual page does not say the bulletins are $lines lines ($bulletin)"
  grep -q "with the day's date and ${words[$bars]} bars" "$source/README.md" ||
    fail "README does not say the chart has ${words[$bars]} bars ($bulletin)"
  grep -q "with the day's date and ${words[$bars]} bars" "$source/man/tallyboard.1" ||
    fail "the manual page does not say the chart has ${words[$bars]} bars ($bulletin)"
  echo "$bulletin: $lines lines, ${words[$bars]} bars"
done
[ "$failures" -eq 0 ]
