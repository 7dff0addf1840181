#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks it the way Debian checks packages (lintian,
# appstreamcli, man, desktop-file-validate), builds it a second time to see that the bytes do not
# change, extracts it into a temporary folder (nothing is installed on the system) and runs the
# extracted game through the end-to-end smoke case. Arguments: the build tree, the end-to-end
# test program, the game's AppStream id and the Debian architecture the build is for (empty for
# this machine's).
set -euo pipefail
build=$1
e2e_tests=$2
id=$3
architecture=${4:-$(dpkg --print-architecture)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

# Any fixed time will do; the point is that both packages below get the same one.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1797422400}
# Arguments: the output folder and the umask to build under.
pack() {
    (umask "$2" && cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/$1" >/dev/null) || fail "cpack failed"
    ls "$work/$1"/zarvex_*.deb
}
package=$(pack out 022) || fail "no package built"
echo "built $(basename "$package")"

contents=$(dpkg-deb -c "$package")
for path in ./usr/games/zarvex ./usr/share/man/man6/zarvex.6.gz ./usr/share/applications/zarvex.desktop \
            ./usr/share/icons/hicolor/scalable/apps/zarvex.svg ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/doc/zarvex/changelog.gz ./usr/share/doc/zarvex/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
# Folders 0755 and files 0644, the game 0755, whoever built it under whatever umask.
modes=$(awk '$1 != "drwxr-xr-x" && $1 != "-rw-r--r--" && !($1 == "-rwxr-xr-x" && $6 == "./usr/games/zarvex")' <<<"$contents")
[[ -z "$modes" ]] || fail "unexpected modes in the package: $modes"
[[ $(dpkg-deb -f "$package" Package) == zarvex ]] || fail "wrong package name"
[[ $(dpkg-deb -f "$package" Architecture) == "$architecture" ]] ||
    fail "the package is for $(dpkg-deb -f "$package" Architecture), not $architecture"
depends=$(dpkg-deb -f "$package" Depends)
grep -q "libsdl2-2.0-0" <<<"$depends" || fail "no SDL dependency in '$depends'"
grep -q "libwayland-client0" <<<"$depends" || fail "no Wayland client dependency in '$depends'"
echo "depends: $depends"

# Pedantic tags may stay; errors, warnings and infos may not.
tags=$(lintian --pedantic --display-info "$package" 2>/dev/null) || fail "lintian failed"
[[ -z "$tags" ]] || echo "$tags"
! grep -qE '^[EWI]: ' <<<"$tags" || fail "lintian reports the tags above"

dpkg-deb -x "$package" "$work/root"
# The game inside is a program for that architecture, as file names its machine.
declare -A machines=([amd64]="x86-64" [arm64]="ARM aarch64" [armhf]="ARM, EABI5" [i386]="Intel 80386")
machine=$(file -b "$work/root/usr/games/zarvex")
[[ -z "${machines[$architecture]:-}" || $machine == *"${machines[$architecture]}"* ]] ||
    fail "the game in the package is not an $architecture program: $machine"
share="$work/root/usr/share"
desktop-file-validate "$share/applications/zarvex.desktop" || fail "desktop entry is not valid"
validation=$(appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" 2>&1) || true
echo "$validation"
! grep -qE '^[EW]: ' <<<"$validation" || fail "the AppStream metadata has errors or warnings"
grep -q "Validation was successful" <<<"$validation" || fail "the AppStream metadata does not validate"

# The desktop entry, its icon and the metadata's launchable name one another.
icon=$(sed -n 's/^Icon=//p' "$share/applications/zarvex.desktop")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$share/metainfo/$id.metainfo.xml")
[[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "no icon file for Icon=$icon"
[[ -f "$share/applications/$launchable" ]] || fail "no desktop entry for the launchable $launchable"

manual="$share/man/man6/zarvex.6.gz"
gzip -t "$manual" || fail "the manual page is not gzip"
man_warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null) || fail "man failed: $man_warnings"
[[ -z "$man_warnings" ]] || fail "man warns: $man_warnings"
zcat "$share/doc/zarvex/changelog.gz" | head -1 | grep -q '^zarvex (' || fail "changelog.gz is not a Debian changelog"
head -1 "$share/doc/zarvex/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"

again=$(pack again 002) || fail "no second package built"
cmp "$package" "$again" || fail "a second package from the same build, under umask 002, differs"
echo "a second package is byte-identical: $(sha256sum <"$package" | cut -d' ' -f1)"

ZARVEX_BINARY="$work/root/usr/games/zarvex" "$e2e_tests" \
    --gtest_filter='GameWindowTest.OpensWithTheCastOnBlackAndQuitsWhenClosed'
