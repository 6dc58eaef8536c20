#!/usr/bin/env bash
# The program alone configures without what only the tests need; with the
# tests on and GoogleTest or libvterm missing, configuring says what to do.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
hide_gtest=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
hide_vterm=(-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
cmake -S "$source" -B "$scratch/alone" -G Ninja -DBUILD_TESTING=OFF "${hide_gtest[@]}" "${hide_vterm[@]}" >/dev/null
echo "configured without GoogleTest and libvterm for the program alone"
for hidden in hide_gtest hide_vterm; do
  declare -n flags=$hidden
  if cmake -S "$source" -B "$scratch/$hidden" -G Ninja "${flags[@]}" >"$scratch/out" 2>&1; then
    echo "configured the tests with $hidden"; exit 1
  fi
  # cmake folds its messages: read them as one line.
  said=$(tr -s '\n ' '  ' < "$scratch/out")
  grep -q "configure with -DBUILD_TESTING=OFF to build the program alone" <<<"$said"
  grep -q "scripts/install-deps.sh installs" <<<"$said"
  echo "$hidden: refused, saying what to install"
done
