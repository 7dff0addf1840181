#!/usr/bin/env bash
# Takes the README's picture: plays the real game in a private Xvfb with real key events until
# the player, the chaser, the disc and at least one red enemy are on screen, and saves the window
# as docs/screenshot.png. Run it again to take a new one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshot
scripts/build.sh dev

picture=$(mktemp --suffix=.ppm)
trap 'rm -f "$picture"' EXIT
ZARVEX_SCREENSHOT="$picture" build/bin/e2e_tests --gtest_also_run_disabled_tests \
    --gtest_filter='GameWindowTest.DISABLED_ScreenshotOfARunWithAnEnemy'
# -strip leaves out the time and other chunks, so the file depends on the pixels alone.
convert "$picture" -strip docs/screenshot.png
echo "saved docs/screenshot.png"
