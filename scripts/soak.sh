#!/usr/bin/env bash
# Ten minutes of random keys against the real game in a private X server, sampling its memory
# every second. ZARVEX_SOAK_SECONDS changes the length.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh dev
build/bin/e2e_tests --gtest_also_run_disabled_tests --gtest_filter='*Soak*'
