#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry, icons, metainfo and manual where
# a desktop and man find them, the program without a run path, and the entry is clean
# under desktop-file-validate.
# Usage: install_test.sh BUILD-DIR APP-ID
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/md5text share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
            share/icons/hicolor/{32x32,48x48,128x128,256x256}/apps/$id.png \
            share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/symbolic/apps/$id-symbolic.svg \
            share/man/man1/md5text.1.gz; do
  [ -f "$prefix/$file" ] || { echo "install: $file is missing" >&2; exit 1; }
done
[ -x "$prefix/bin/md5text" ] || { echo "install: md5text is not executable" >&2; exit 1; }
# Its libraries are the system's: a run path would only send the loader to look for each
# of them elsewhere first, at every start.
if readelf -d "$prefix/bin/md5text" | grep -E '\((RPATH|RUNPATH)\)'; then
  echo "install: md5text carries a run path it does not need" >&2
  exit 1
fi
desktop-file-validate "$prefix/share/applications/$id.desktop"
echo "install: program (no run path), desktop entry, icons, metainfo and manual in place; the entry validates"
