#!/usr/bin/env bash
# Plants simple faults in the C++ lines a change touched and lists those no
# test catches; scripts/mutants.sh --help says how. A tool for developers,
# not a check of CI.
exec python3 "$(dirname "$0")/mutants.py" "$@"
