#!/usr/bin/env bash
# Installs what is missing, builds and plays.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh game
exec build/bin/zarvex
