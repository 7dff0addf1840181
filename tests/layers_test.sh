#!/usr/bin/env bash
# Fails when a layer or a room of the frame reaches past its bounds:
# - the frame (engine/) knows no game, so it includes nothing from zarvex/;
# - the game's rules (zarvex/) know no SDL, so they include no SDL header, and they and main.cpp
#   reach the frame through engine/engine.h alone;
# - the rooms of the frame stand one above another, and a room includes only the rooms below
#   it: platform/ (the small platform pieces), core/ (the contracts and entities), input/ (keys
#   and game controllers), drawing/ (the record of shapes and its drawing), presenters/ (how a
#   frame reaches the screen), window/ (the window as the player handles it: its size and
#   fullscreen), frame/ (the game and its loops);
# - the core knows no SDL;
# - each way of presenting frames (a folder under engine/presenters/) is named by nothing but
#   the chooser (engine/presenters/presenter.cpp): not by the frame, not by another backend.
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
report "the game reaches into the frame past engine/engine.h" \
    "$(grep -rnE "${include}engine/" zarvex/ main.cpp | grep -vF '"engine/engine.h"' || true)"
rooms=(platform core input drawing presenters window frame)
for ((lower = 0; lower < ${#rooms[@]}; ++lower)); do
    room=${rooms[lower]}
    above=$(IFS='|'; echo "${rooms[*]:lower+1}")
    [[ -n "$above" ]] || continue
    report "engine/$room/ includes a room above it" "$(grep -rnE "${include}engine/($above)/" "engine/$room/" || true)"
done
report "engine/core/ includes SDL" "$(grep -rnE "${include}SDL2?[/_.]" engine/core/ || true)"
chooser=engine/presenters/presenter.cpp
for backend in engine/presenters/*/; do
    backend=${backend%/}
    named=$(grep -rnE "${include}${backend}/" engine/ | grep -vE "^(${backend}/|${chooser}:)" || true)
    report "${backend}/ is named outside itself and the chooser" "$named"
done
exit $status
