#!/usr/bin/env bash
# Installs, from Debian's packages with apt-get (as root, or through sudo),
# what this machine lacks. "build" installs what building and running
# tallyboard needs; without an argument, also what its tests, sanitizers,
# fuzzing, format and static checks and package check need (systemd for
# its systemd-analyze, which checks the example service; nothing starts it;
# git, which the planted-fault tool and its test call), and Debian's
# chromium with the npm packages of tests/browser/package-lock.json that
# drive it (npm ci: exactly the locked versions; none downloads a browser).
# Does nothing when all is there.
set -euo pipefail

build=(cmake ninja-build g++)
everything=("${build[@]}" pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            libvterm-dev faketime tmux clang libclang-rt-dev dpkg-dev file
            man-db groff-base bsdextrautils clang-format-14 clang-tidy-14 dash qemu-user lintian
            systemd strace python3 python3-prometheus-client git chromium)
case "${1:-}" in
  build) packages=("${build[@]}") ;;
  "") packages=("${everything[@]}") ;;
  *) echo "usage: $0 [build]" >&2; exit 2 ;;
esac
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# A node of another origin (with its own npm) serves as well as Debian's.
[ -z "${1:-}" ] && ! command -v npm >/dev/null && missing+=(nodejs npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing with apt-get: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

browser_tests="$(dirname "$0")/../tests/browser"
if [ -z "${1:-}" ] && ! [ "$browser_tests/node_modules/.package-lock.json" -nt "$browser_tests/package-lock.json" ]; then
  echo "Installing the browser tests' npm packages (npm ci)"
  npm ci --prefix "$browser_tests" --no-audit --no-fund --loglevel=error
fi
