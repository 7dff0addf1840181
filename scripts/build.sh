#!/usr/bin/env bash
# Configures and builds into build/ with a CMake preset: "game" (the default) for the game
# alone, "dev" with its tests and benchmarks. Further arguments go to the configure step.
#
#   scripts/build.sh [game | dev] [-DNAME=VALUE ...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=game
[[ ${1:-} == game || ${1:-} == dev ]] && { preset=$1; shift; }
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" --parallel "$(nproc)"
