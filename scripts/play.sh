#!/usr/bin/env bash
# Installs what is missing, builds and plays.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DZARVEX_BUILD_TESTS=OFF -DZARVEX_BUILD_BENCH=OFF
exec build/bin/zarvex
