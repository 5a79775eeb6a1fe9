#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry and its icon where a desktop's
# menu finds them, and the entry is clean under desktop-file-validate.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/md5text share/applications/md5text.desktop \
            share/icons/hicolor/32x32/apps/md5text.png; do
  [ -f "$prefix/$file" ] || { echo "install: $file is missing" >&2; exit 1; }
done
[ -x "$prefix/bin/md5text" ] || { echo "install: md5text is not executable" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/md5text.desktop"
echo "install: program, desktop entry and icon in place; the entry validates"
