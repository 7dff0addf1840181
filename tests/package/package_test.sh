#!/usr/bin/env bash
# Builds the Debian package from a build tree, inspects it, extracts it into a temporary folder
# (nothing is installed on the system) and runs the extracted game through the end-to-end smoke
# case. Arguments: the build tree and the end-to-end test program.
set -euo pipefail
build=$1
e2e_tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack failed"
package=$(ls "$work"/out/zarvex_*.deb) || fail "no package built"
echo "built $(basename "$package")"

contents=$(dpkg-deb -c "$package")
for path in ./usr/games/zarvex ./usr/share/applications/zarvex.desktop \
            ./usr/share/icons/hicolor/scalable/apps/zarvex.svg ./usr/share/doc/zarvex/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
[[ $(dpkg-deb -f "$package" Package) == zarvex ]] || fail "wrong package name"
depends=$(dpkg-deb -f "$package" Depends)
grep -q "libsdl2-2.0-0" <<<"$depends" || fail "no SDL dependency in '$depends'"
echo "depends: $depends"

dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/zarvex.desktop" || fail "desktop entry is not valid"

ZARVEX_BINARY="$work/root/usr/games/zarvex" "$e2e_tests" \
    --gtest_filter='GameWindowTest.OpensWithTheCastOnBlackAndQuitsWhenClosed'
