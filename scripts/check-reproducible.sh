#!/usr/bin/env bash
# Builds the Debian package twice from clean clones of the current commit in two different
# folders, with the same SOURCE_DATE_EPOCH (the commit's time unless given), and prints the two
# checksums. Exits 1 when they differ. Uncommitted changes are not part of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for folder in first "second/somewhere deeper"; do
    git clone --quiet --no-hardlinks . "$work/$folder"
    (
        cd "$work/$folder"
        cmake -S . -B build -DZARVEX_BUILD_TESTS=OFF -DZARVEX_BUILD_BENCH=OFF >/dev/null
        cmake --build build --parallel "$(nproc)" >/dev/null
        cd build && cpack -G DEB >/dev/null
    )
done

first=$(sha256sum <"$(ls "$work"/first/build/zarvex_*.deb)" | cut -d' ' -f1)
second=$(sha256sum <"$(ls "$work"/second/somewhere\ deeper/build/zarvex_*.deb)" | cut -d' ' -f1)
echo "$first  first clone"
echo "$second  second clone, in another folder"
[[ "$first" == "$second" ]] || { echo "the two packages differ" >&2; exit 1; }
