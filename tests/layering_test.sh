#!/usr/bin/env bash
# A room is one of the source directories at the top of the tree (driver/,
# logscan/, bulletin/, console/, platform/, tally/), a part of the program
# with a job of its own; a file's room is the directory it sits in. The
# rooms include only downwards: driver, then logscan and bulletin, then
# console and platform, with tally beneath all. A file that includes from a
# room above its own or beside it fails this check, naming the include.
set -euo pipefail
cd "$1"
# Which rooms each room may include from, besides its own.
declare -A allowed=(
  [driver]="logscan bulletin console platform tally"
  [logscan]="console platform tally"
  [bulletin]="console platform tally"
  [console]="platform tally"
  [platform]="tally"
  [tally]=""
)
status=0
for room in "${!allowed[@]}"; do
  while IFS=: read -r file line include; do
    included=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$include")
    [ "$included" = "$room" ] && continue
    case " ${allowed[$room]} " in
      *" $included "*) ;;
      *) echo "$file:$line: $room includes from $included, a room above it or beside it"; status=1 ;;
    esac
  done < <(grep -rnE '^#include "[a-z_]+/' "$room" --include='*.cc' --include='*.h' | grep -v '_test\.cc:' || true)
done
[ "$status" -eq 0 ] && echo "every include points down"
exit "$status"
