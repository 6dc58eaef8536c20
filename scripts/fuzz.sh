#!/usr/bin/env bash
# Builds the line-rules fuzz target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for a bounded time (seconds, 60 by
# default) from the seed corpus. Fails on any crash or mismatch; the input
# that caused it is left in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTALLYBOARD_WERROR="${TALLYBOARD_WERROR:-OFF}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTALLYBOARD_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build build-fuzz --target line_rules_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/seeds/* "$corpus/"
status=0
build-fuzz/fuzz/line_rules_fuzz -max_total_time="$seconds" -max_len=40000 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
  "$corpus" >"$corpus.log" 2>&1 || status=$?
grep -E 'stat::number_of_executed_units|ERROR|mismatch|SUMMARY|Done' "$corpus.log" || true
[ "$status" -eq 0 ] || tail -n 40 "$corpus.log"
rm -f "$corpus.log"
exit "$status"
