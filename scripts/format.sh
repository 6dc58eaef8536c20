#!/usr/bin/env bash
# Formats every C++ file as .clang-format says; with --check, changes
# nothing and fails if a file is not formatted. One version of clang-format
# only, the one install-deps.sh installs: another formats differently.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "$formatter is missing (Debian package $formatter; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ "${1:-}" = "--check" ]; then
  git ls-files '*.cc' '*.h' | xargs "$formatter" --dry-run -Werror
else
  git ls-files '*.cc' '*.h' | xargs "$formatter" -i
fi
