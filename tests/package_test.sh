#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and checks what it installs: a stripped binary that runs, the manual
# page and the example units for a nightly run.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/tallyboard_*.deb)
dpkg-deb --field "$deb" Package Version Depends Maintainer
dpkg -x "$deb" "$scratch/root"
root=$scratch/root
test -f "$root/usr/share/man/man1/tallyboard.1"
binary=$root/usr/bin/tallyboard
file "$binary"
file "$binary" | grep -q ', stripped' || { echo "the packaged binary is not stripped"; exit 1; }
version=$("$binary" --version)
echo "$version"
[ "$version" = "tallyboard $(dpkg-deb --field "$deb" Version)" ]

# Installed under another prefix, the unit runs the binary from there.
cmake --install "$build" --prefix "$scratch/opt/tb" >/dev/null
grep -q "^ExecStart=$scratch/opt/tb/bin/tallyboard --yesterday /" \
  "$scratch/opt/tb/share/doc/tallyboard/examples/tallyboard.service"

examples=$root/usr/share/doc/tallyboard/examples
test -f "$examples/tallyboard.service"
test -f "$examples/tallyboard.timer"
grep -q '^ExecStart=/usr/bin/tallyboard --yesterday /' "$examples/tallyboard.service"
grep -q '^ExecStart=/usr/bin/tallyboard --yesterday --days=7 ' "$examples/tallyboard.service"
if ! command -v systemd-analyze >/dev/null; then
  echo "not verifying the units: systemd-analyze is not installed here"
  exit 0
fi
# The units name the installed path; point them at the unpacked binary.
mkdir "$scratch/units"
for unit in tallyboard.service tallyboard.timer; do
  sed "s#/usr/bin/tallyboard#$binary#" "$examples/$unit" >"$scratch/units/$unit"
done
systemd-analyze verify --man=no "$scratch/units/tallyboard.service" "$scratch/units/tallyboard.timer"
echo "units verified"
