#!/usr/bin/env bash
# Runs clang-tidy over every C++ file a build compiles, the program's, the
# tests', the benchmarks' and the fuzz target's, with the checks .clang-tidy
# names; fails on any finding, printing it. One version only, the one
# install-deps.sh installs: another has other checks. The build is only
# configured, never compiled: a debug one, as the link-time optimisation
# flags of the others are GCC's and clang-tidy refuses them.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=clang-tidy-14
if ! command -v "$tidy" >/dev/null; then
  echo "$tidy is missing (Debian package $tidy; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
build=build-tidy
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DTALLYBOARD_BENCHMARKS=ON -DTALLYBOARD_FUZZ=ON >/dev/null
# The scan's tests are built twice, for two builds of the classifier;
# checking each file once is enough, and halves the time.
mkdir -p "$build/once"
python3 - "$build/compile_commands.json" "$build/once/compile_commands.json" <<'PYTHON'
import json, sys
seen, once = set(), []
for entry in json.load(open(sys.argv[1])):
    if entry["file"] not in seen:
        seen.add(entry["file"])
        once.append(entry)
json.dump(once, open(sys.argv[2], "w"), indent=1)
PYTHON
root=$(pwd)
python3 -c 'import json, sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
  "$build/once/compile_commands.json" |
  xargs -P "$(nproc)" -I{} sh -c '
    out=$("$0" -p "$1" --quiet --header-filter="^$2/" "$3" 2>&1) && exit 0
    printf "%s\n" "$out" | grep -v " warnings\? generated\.$"
    exit 1' "$tidy" "$build/once" "$root" {} ||
  { echo "clang-tidy found the faults above" >&2; exit 1; }
echo "clang-tidy: nothing found"
