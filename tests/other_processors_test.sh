#!/usr/bin/env bash
# The real binary under qemu's user-mode emulation, as a processor without
# AVX2 (Nehalem) and one with it (Haswell) run it: each must draw the same
# bulletins as this machine does, and the one without AVX2 must never be
# handed an AVX2 instruction.
set -euo pipefail
binary=$1
sample=$2
case "$(uname -m)" in
  x86_64) ;;
  *) echo "not an x86-64 machine: nothing to emulate"; exit 77 ;;
esac
command -v qemu-x86_64 >/dev/null || { echo "qemu-x86_64 is missing (Debian package qemu-user)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# Enough of the sample day, with an odd line now and then, that the block
# classifier takes most of it and the line reader the rest.
for n in $(seq 300); do
  cat "$sample"
  [ $((n % 50)) -eq 0 ] && printf 'N+ New user\nwith an LF inside\r\n'
done > 122194.LOG
run() {
  mkdir "$1" && cp 122194.LOG "$1/" && (cd "$1" && shift && "$@" --date=1994-12-21 today </dev/null >/dev/null)
}
run native "$binary"
for cpu in Nehalem Haswell; do
  run "$cpu" qemu-x86_64 -cpu "$cpu" "$binary" || { echo "failed as $cpu: status $?"; exit 1; }
  cmp native/TODAY.ANS "$cpu/TODAY.ANS"
  cmp native/TODAY.ASC "$cpu/TODAY.ASC"
  echo "$cpu: the same bulletins"
done
