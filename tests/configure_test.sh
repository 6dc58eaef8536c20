#!/usr/bin/env bash
# The program alone configures without what only the tests need, and without
# the benchmarks; with the tests on and GoogleTest or libvterm missing,
# configuring says what to do. The format and static checks refuse to run
# without the one version of their tool.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
hide_gtest=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
hide_vterm=(-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
cmake -S "$source" -B "$scratch/alone" -G Ninja -DBUILD_TESTING=OFF "${hide_gtest[@]}" "${hide_vterm[@]}" >/dev/null
echo "configured without GoogleTest and libvterm for the program alone"
if ninja -C "$scratch/alone" -t targets all | grep -q scan_benchmark; then
  echo "the benchmarks are built by default"; exit 1
fi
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

# A PATH with the shell and little else: no clang-format-14 or clang-tidy-14 on it.
bare=$scratch/bare-path
mkdir "$bare"
for tool in bash dirname; do ln -s "$(command -v "$tool")" "$bare/$tool"; done
if PATH=$bare "$source/scripts/format.sh" --check >"$scratch/out" 2>&1; then
  echo "the format check ran without clang-format-14"; exit 1
fi
grep -q "clang-format-14 is missing" "$scratch/out"
echo "the format check refuses to run without clang-format-14"
if PATH=$bare "$source/scripts/tidy.sh" >"$scratch/out" 2>&1; then
  echo "the static check ran without clang-tidy-14"; exit 1
fi
grep -q "clang-tidy-14 is missing" "$scratch/out"
echo "the static check refuses to run without clang-tidy-14"
