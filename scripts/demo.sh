#!/usr/bin/env bash
# Installs what building it needs, builds tallyboard, runs it on the bundled sample log as today's log in
# build-demo/run/, and shows what it wrote there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" build
cmake -S "$top" -B "$top/build-demo" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build-demo" -j"$(nproc)" >/dev/null
run=$top/build-demo/run
rm -rf "$run"
mkdir -p "$run"
log=$(date +%m%d%y).LOG
cp "$top/sample/sample.log" "$run/$log"
cd "$run"
"$top/build-demo/tallyboard" today
echo
echo "tallyboard counted $run/$log and wrote the bulletins"
echo "  $run/TODAY.ANS (colour) and"
echo "  $run/TODAY.ASC (plain), which reads, through iconv from code page 437:"
echo
tail -n +2 TODAY.ASC | iconv -f CP437 -t UTF-8 | tr -d '\r'
echo
echo "See the colour one with: iconv -f CP437 -t UTF-8 $run/TODAY.ANS"
