#!/usr/bin/env bash
# Fails when a layer reaches past its bounds: the frame (engine/) knows no game, so it includes
# nothing from zarvex/; the game's rules (zarvex/) know no SDL, so they include no SDL header.
# Argument: the source tree.
set -euo pipefail
cd "$1"

status=0
report() {
    local rule=$1 found=$2
    if [[ -n "$found" ]]; then
        echo "$rule:" >&2
        echo "$found" >&2
        status=1
    fi
}
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
report "engine/ includes the game" "$(grep -rnE "${include}zarvex/" engine/ || true)"
report "zarvex/ includes SDL" "$(grep -rnE "${include}SDL2?[/_.]" zarvex/ || true)"
exit $status
