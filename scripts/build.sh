#!/usr/bin/env bash
# Configures and builds into build/ (extra arguments go to the configure step).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build "$@"
cmake --build build --parallel "$(nproc)"
