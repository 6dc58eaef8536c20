#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and runs the binary it installed.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/tallyboard_*.deb)
dpkg-deb --field "$deb" Package Version Depends
dpkg -x "$deb" "$scratch/root"
test -f "$scratch/root/usr/share/man/man1/tallyboard.1"
version=$("$scratch/root/usr/bin/tallyboard" --version)
echo "$version"
[ "$version" = "tallyboard $(dpkg-deb --field "$deb" Version)" ]
