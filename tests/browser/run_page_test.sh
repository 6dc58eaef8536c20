#!/usr/bin/env bash
# Runs the browser tests of the html page: BINARY is the program, SOURCE the
# source tree. Where node, the npm packages of the lock file or the browser
# are missing the test is skipped (exit 77) and says why; under CI (CI set)
# it fails instead, since there scripts/install-deps.sh has installed them.
set -euo pipefail
binary=$(realpath "$1") source=$(realpath "$2")
here="$source/tests/browser"
missing() {
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $1 (CI runs every browser test: scripts/install-deps.sh installs what they need)" >&2
    exit 1
  fi
  echo "SKIPPED: $1; scripts/install-deps.sh installs it" >&2
  exit 77
}
command -v node >/dev/null || missing "node is not installed"
[ -d "$here/node_modules/playwright-core" ] || missing "the npm packages are not installed (npm ci in tests/browser)"
chromium=${TALLYBOARD_CHROMIUM:-$(command -v chromium || command -v chromium-headless-shell || true)}
[ -n "$chromium" ] || missing "no chromium on PATH (Debian package chromium)"
cd "$here"
TALLYBOARD_BINARY=$binary TALLYBOARD_SOURCE_DIR=$source TALLYBOARD_CHROMIUM=$chromium \
  exec node --test-reporter=tap page_test.mjs
