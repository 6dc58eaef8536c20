#!/usr/bin/env bash
# Renders the manual page at 80 columns, as man shows it on a common
# terminal, and checks that it fits and that every example line comes out
# whole, so that what a reader pastes from it works.
set -euo pipefail
page=$1
rendered=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>&1 | col -bx)
too_long=$(awk 'length > 80' <<<"$rendered")
if [ -n "$too_long" ]; then
  echo "lines wider than 80 columns:"; echo "$too_long"; exit 1
fi
status=0
examples=0
while IFS= read -r line; do
  examples=$((examples + 1))
  if ! grep -qxF -- "$line" <(sed 's/^ *//' <<<"$rendered"); then
    echo "example line not shown whole: $line"
    status=1
  fi
done < <(sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;p}' "$page" | sed 's/\\e/\\/g; s/\\-/-/g; s/^ *//')
echo "$examples example lines checked"
[ "$examples" -gt 0 ] || { echo "no examples found"; exit 1; }
exit "$status"
