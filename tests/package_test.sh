#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and checks what it installs: a stripped binary that runs, the
# compressed manual page, the copyright and changelog, and the example units
# for a nightly run. Then an install under another prefix, and a Release
# build as a packager makes it: hardened, and clean to Debian's own checker.
set -euo pipefail
export LC_ALL=C
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The marks that Debian's hardening flags leave on a stripped binary, as
# hardening-check reads them.
check_hardening() {
  local binary=$1 cache=$2 symbols
  # Read whole before grep -q, which would leave the reader a broken pipe.
  symbols=$(nm -D "$binary")
  grep -q 'Type: *DYN' <<<"$(readelf -h "$binary")" || { echo "not position-independent"; exit 1; }
  grep -q 'FLAGS_1.*Flags:.*NOW.*PIE' <<<"$(readelf -d "$binary")" || { echo "not linked with -z now as PIE"; exit 1; }
  grep -q GNU_RELRO <<<"$(readelf -lW "$binary")" || { echo "no read-only relocations (-z relro)"; exit 1; }
  grep -q ' U __stack_chk_fail' <<<"$symbols" || { echo "no stack protector"; exit 1; }
  grep -q ' U __.*_chk@' <<<"$symbols" || { echo "no fortified libc call (_FORTIFY_SOURCE)"; exit 1; }
  if grep -q '^have_cf_protection:INTERNAL=1' "$cache"; then
    # Debian's C runtime carries no CET note, so the linker cannot mark the
    # whole binary: count the branch targets the compiler marked instead; the
    # runtime's own few do not reach this.
    local marked
    marked=$(objdump -d "$binary" | grep -c endbr64)
    [ "$marked" -ge 100 ] || { echo "only $marked endbr64 branch targets (-fcf-protection)"; exit 1; }
  fi
  echo "hardened: PIE, bind now, relro, stack protector, fortified calls, branch protection"
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/tallyboard_*.deb)
dpkg-deb --field "$deb" Package Version Depends Maintainer
dpkg -x "$deb" "$scratch/root"
root=$scratch/root
test -f "$root/usr/share/man/man1/tallyboard.1.gz"
test -f "$root/usr/share/doc/tallyboard/copyright"
zcat "$root/usr/share/doc/tallyboard/changelog.gz" | head -n 1 | grep -q "^tallyboard ($(dpkg-deb --field "$deb" Version))"
binary=$root/usr/bin/tallyboard
# The changelog names every option and form the usage text offers, so that
# a packager reading it learns each.
changelog=$(zcat "$root/usr/share/doc/tallyboard/changelog.gz")
usage=$("$binary" --help)
for offered in $(grep -oE -- '--[a-z]+' <<<"$usage" | grep -vxE -- '--(help|version)' | sort -u) \
    $(sed -n '/FORM is one of/,/^ *-/s/^ \{20,\}\([a-z]\+\)  .*/--format=\1/p' <<<"$usage"); do
  grep -qF -- "$offered" <<<"$changelog" ||
    { echo "packaging/changelog.in does not name $offered: say there what it does"; exit 1; }
done
file "$binary"
file "$binary" | grep -q ', stripped' || { echo "the packaged binary is not stripped"; exit 1; }
version=$("$binary" --version)
echo "$version"
[ "$version" = "tallyboard $(dpkg-deb --field "$deb" Version)" ]

# Installed under another prefix, the unit runs the binary from there (the
# README's removal recipes are run by examples_test.sh).
prefix=$scratch/opt/tb
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(grep -c " $prefix/bin/tallyboard --logs=" "$prefix/share/doc/tallyboard/examples/tallyboard.service")" -eq 2 ]
echo "installed under $prefix, the service running $prefix/bin/tallyboard"

examples=$root/usr/share/doc/tallyboard/examples
test -f "$examples/tallyboard.service"
test -f "$examples/tallyboard.timer"
grep -q "^  /usr/bin/tallyboard --logs=/home/bbs/logs --yesterday today;" "$examples/tallyboard.service"
grep -q "^  /usr/bin/tallyboard --logs=/home/bbs/logs --yesterday --days=7 week " "$examples/tallyboard.service"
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

# A Release build as a packager makes it, with a packager's contact: the
# default one is for local builds, and lintian rightly refuses it.
cmake -S "$source" -B "$scratch/packaged" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  "-DTALLYBOARD_PACKAGE_CONTACT=Jane Sysop <jane@example.com>" >/dev/null
cmake --build "$scratch/packaged" >/dev/null
cpack -G DEB --config "$scratch/packaged/CPackConfig.cmake" -B "$scratch/packaged/out" >/dev/null
released=$(ls "$scratch"/packaged/out/tallyboard_*.deb)
dpkg -x "$released" "$scratch/released"
check_hardening "$scratch/released/usr/bin/tallyboard" "$scratch/packaged/CMakeCache.txt"

if ! command -v lintian >/dev/null; then
  echo "not checking the package with lintian: lintian is not installed here (Debian package lintian)"
  exit 0
fi
lintian --fail-on error,warning --pedantic --display-info "$released" | tee "$scratch/lintian"
if grep hardening "$scratch/lintian"; then
  echo "lintian finds the binary not hardened"; exit 1
fi
echo "lintian: no error, no warning, no hardening tag"

# The default contact, the same build packaged again: lintian refuses the
# contact, as README says, and finds nothing else.
cmake -S "$source" -B "$scratch/packaged" -UTALLYBOARD_PACKAGE_CONTACT >/dev/null
cmake --build "$scratch/packaged" >/dev/null
cpack -G DEB --config "$scratch/packaged/CPackConfig.cmake" -B "$scratch/default" >/dev/null
# lintian's status is 2 for the errors it finds: its tags are the test.
default_tags=$({ lintian --pedantic "$scratch"/default/tallyboard_*.deb 2>/dev/null || true; } |
  grep -E '^[EW]: ' | cut -d' ' -f1,3 | sort)
expected_tags=$(printf '%s\n' "E: bogus-mail-host" "E: bogus-mail-host-in-debian-changelog" "E: root-in-contact")
[ "$default_tags" = "$expected_tags" ] || {
  echo "lintian with the default contact:"; echo "$default_tags"; exit 1
}
echo "lintian with the default contact: the three errors about that contact, nothing else"
