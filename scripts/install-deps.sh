#!/usr/bin/env bash
# Installs, from Debian's packages with apt-get (as root, or through sudo),
# what this machine lacks. "build" installs what building and running
# tallyboard needs; without an argument, also what its tests, sanitizers,
# fuzzing, format and static checks and package check need (systemd for
# its systemd-analyze, which checks the example service; nothing starts it;
# git, which the planted-fault tool and its test call).
# Does nothing when all is there.
set -euo pipefail

build=(cmake ninja-build g++)
everything=("${build[@]}" pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            libvterm-dev faketime tmux clang libclang-rt-dev dpkg-dev file
            man-db groff-base bsdextrautils clang-format-14 clang-tidy-14 dash qemu-user lintian
            systemd strace python3 git)
case "${1:-}" in
  build) packages=("${build[@]}") ;;
  "") packages=("${everything[@]}") ;;
  *) echo "usage: $0 [build]" >&2; exit 2 ;;
esac
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing with apt-get: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
