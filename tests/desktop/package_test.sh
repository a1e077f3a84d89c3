#!/usr/bin/env bash
# cpack -G DEB from the build: the package's name, its control fields
# (Depends from shlibdeps, Recommends a sound server), its file list (the
# installed files under /usr) and lintian without errors.
# Usage: package_test.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/marnivo_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work"; fail "no $(basename "$deb")"; }

field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -f "$deb"
[ "$(field Package)" = marnivo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Recommends)" = "pulseaudio | pipewire-pulse" ] || fail "Recommends is '$(field Recommends)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
for library in libc6 libstdc++6 libpulse0 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-liberation2; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends ('$depends') lacks $library"
done

dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort >"$work/files.txt"
diff -u "$here/installed_files.txt" "$work/files.txt" || fail "the package's files differ from installed_files.txt"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad = 1} END {exit bad}' || fail "files not owned by root"

# lintian: no error (warnings and notes are shown, not failed on).
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi
echo "package test: $(basename "$deb"), $(wc -l <"$work/files.txt") files, lintian without errors"
