#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and checks what it installs: a stripped binary that runs, the
# compressed manual page, the copyright and changelog, and the example units
# for a nightly run. Then an install under another prefix and its removal as
# the README gives it, and Debian's own checker on a package built with a
# packager's contact.
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/tallyboard_*.deb)
dpkg-deb --field "$deb" Package Version Depends Maintainer
dpkg -x "$deb" "$scratch/root"
root=$scratch/root
test -f "$root/usr/share/man/man1/tallyboard.1.gz"
test -f "$root/usr/share/doc/tallyboard/copyright"
zcat "$root/usr/share/doc/tallyboard/changelog.gz" | head -n 1 | grep -q "^tallyboard ($(dpkg-deb --field "$deb" Version))"
binary=$root/usr/bin/tallyboard
file "$binary"
file "$binary" | grep -q ', stripped' || { echo "the packaged binary is not stripped"; exit 1; }
version=$("$binary" --version)
echo "$version"
[ "$version" = "tallyboard $(dpkg-deb --field "$deb" Version)" ]

# Installed under another prefix, the unit runs the binary from there; the
# README's removal leaves no directory of ours.
prefix=$scratch/opt/tb
cmake --install "$build" --prefix "$prefix" >/dev/null
grep -q "^ExecStart=$prefix/bin/tallyboard --yesterday /" \
  "$prefix/share/doc/tallyboard/examples/tallyboard.service"
xargs -d '\n' rm -f < "$build/install_manifest.txt"
rmdir "$prefix/share/doc/tallyboard/examples" "$prefix/share/doc/tallyboard"
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || { echo "left after removal: $left"; exit 1; }
echo "installed under $prefix and removed again"

examples=$root/usr/share/doc/tallyboard/examples
test -f "$examples/tallyboard.service"
test -f "$examples/tallyboard.timer"
grep -q '^ExecStart=/usr/bin/tallyboard --yesterday /' "$examples/tallyboard.service"
grep -q '^ExecStart=/usr/bin/tallyboard --yesterday --days=7 ' "$examples/tallyboard.service"
if command -v systemd-analyze >/dev/null; then
  # The units name the installed path; point them at the unpacked binary.
  mkdir "$scratch/units"
  for unit in tallyboard.service tallyboard.timer; do
    sed "s#/usr/bin/tallyboard#$binary#" "$examples/$unit" >"$scratch/units/$unit"
  done
  systemd-analyze verify --man=no "$scratch/units/tallyboard.service" "$scratch/units/tallyboard.timer"
  echo "units verified"
else
  echo "not verifying the units: systemd-analyze is not installed here"
fi

if ! command -v lintian >/dev/null; then
  echo "not checking the package with lintian: lintian is not installed here (Debian package lintian)"
  exit 0
fi
# The default contact is for local builds, and lintian rightly refuses it.
cmake -S "$source" -B "$scratch/packaged" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  "-DTALLYBOARD_PACKAGE_CONTACT=Jane Sysop <jane@example.com>" >/dev/null
cmake --build "$scratch/packaged" >/dev/null
cpack -G DEB --config "$scratch/packaged/CPackConfig.cmake" -B "$scratch/packaged/out" >/dev/null
lintian --fail-on error,warning "$scratch"/packaged/out/tallyboard_*.deb
echo "lintian: no error, no warning"
