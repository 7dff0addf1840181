#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit tests and the end-to-end tests,
# which start X servers of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh -DZARVEX_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
