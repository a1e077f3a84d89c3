#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: the files in place (the list in
# installed_files.txt, icons at their sizes), the desktop entry and the
# AppStream metainfo valid, and the installed binary starts (--version).
# Usage: install_test.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /opt/marnivo-test >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
prefix="$work/root/opt/marnivo-test"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed.txt"
diff -u "$here/installed_files.txt" "$work/installed.txt" || fail "the installed files differ from installed_files.txt"

for size in 16 22 24 32 48 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/org.example.Marnivo.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}x${size} icon is not a $size x $size PNG"
done
desktop-file-validate "$prefix/share/applications/org.example.Marnivo.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.Marnivo.metainfo.xml" || fail "appstreamcli validate"
gzip -t "$prefix/share/man/man1/marnivo.1.gz" || fail "the man page is not a gzip file"

got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/marnivo" --version) ||
  fail "the installed binary did not start"
[ "$got" = "marnivo $version" ] || fail "--version printed '$got', not 'marnivo $version'"
echo "install test: $(wc -l <"$work/installed.txt") files installed, entry and metainfo valid, $got"
