#!/usr/bin/env bash
# Formats every C++ file as .clang-format says; with --check, changes
# nothing and fails if a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--check" ]; then
  git ls-files '*.cc' '*.h' | xargs clang-format --dry-run -Werror
else
  git ls-files '*.cc' '*.h' | xargs clang-format -i
fi
