#!/usr/bin/env bash
# Builds the Debian package from a built tree with cpack and checks what a user and
# the archive's tools see: the file list and modes, the control fields, lintian, the
# desktop entry, the AppStream metadata, the icons' sizes and the versions.
# Usage: package_test.sh BUILD-DIR VERSION APP-ID
set -euo pipefail
build=$1
version=$2
id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >/dev/null
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages, not one"
deb=${debs[0]}
expected_name=md5text_${version}_$(dpkg --print-architecture).deb
[ "$(basename "$deb")" = "$expected_name" ] || fail "named $(basename "$deb"), not $expected_name"

# Every file, and nothing else, with the owner and mode a package must give it.
# Directories are 0755 whatever the builder's umask.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sed 's|\./|/|' | sort >"$work/contents"
icons=/usr/share/icons/hicolor
sort >"$work/expected" <<LIST
-rwxr-xr-x root/root /usr/bin/md5text
-rw-r--r-- root/root /usr/share/applications/$id.desktop
-rw-r--r-- root/root /usr/share/metainfo/$id.metainfo.xml
-rw-r--r-- root/root $icons/32x32/apps/$id.png
-rw-r--r-- root/root $icons/48x48/apps/$id.png
-rw-r--r-- root/root $icons/128x128/apps/$id.png
-rw-r--r-- root/root $icons/256x256/apps/$id.png
-rw-r--r-- root/root $icons/scalable/apps/$id.svg
-rw-r--r-- root/root $icons/symbolic/apps/$id-symbolic.svg
-rw-r--r-- root/root /usr/share/man/man1/md5text.1.gz
-rw-r--r-- root/root /usr/share/doc/md5text/copyright
-rw-r--r-- root/root /usr/share/doc/md5text/changelog.gz
LIST
grep -v '^d' "$work/contents" | diff -u "$work/expected" - || fail "contents differ from the list above"
if grep '^d' "$work/contents" | grep -v '^drwxr-xr-x root/root'; then
  fail "directories above are not 0755 root/root"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = utils ] || fail "section is '$(field Section)'"
[ "$(field Version)" = "$version" ] || fail "version is '$(field Version)'"
# The font comes from us, Qt's libraries from dpkg-shlibdeps.
depends=$(field Depends)
for package in fonts-liberation2 libqt6widgets6 libc6; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

# Recommended, not required: the program runs under XWayland without the first, and
# speaks English in Qt's own texts without the second.
recommends="qt6-wayland, qt6-translations-l10n"
[ "$(field Recommends)" = "$recommends" ] || fail "Recommends is '$(field Recommends)', not $recommends"

# lintian: no error and no warning; -I adds the informational tags, among them every
# hardening-no-* tag, and those fail the test too.
lintian -I --fail-on error,warning "$deb" >"$work/lintian" 2>"$work/lintian.err" ||
  { cat "$work/lintian" "$work/lintian.err" >&2; fail "lintian found errors or warnings"; }
if grep hardening-no- "$work/lintian"; then fail "the program lacks the hardening above"; fi

root=$work/root
dpkg-deb -x "$deb" "$root"
entry=$root/usr/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon), not $id"
[ "$(key Exec)" = md5text ] || fail "Exec=$(key Exec)"
# On X11 the window's class is the program's file name; docks match it to the entry.
[ "$(key StartupWMClass)" = md5text ] || fail "StartupWMClass=$(key StartupWMClass)"

metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" || fail "the metainfo does not validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"

# One version everywhere: the package, its changelog's newest entry, the metainfo's
# newest release (and their dates).
changelog=$work/changelog
zcat "$root/usr/share/doc/md5text/changelog.gz" >"$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$changelog" -S Version)"
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$release_date\">" "$metainfo" ||
  fail "the metainfo's release is not $version of $release_date"

# The one-line rule in the same words where a user reads what the program does: the
# package's description, the metainfo, the man page and the README (each with its lines
# joined); never "digested whole" alone, which reads as taking in the later lines too.
rule="A pasted text of any length is digested up to its first line break (CR, LF, CRLF, U+2028 or U+2029)"
joined() { tr -s ' \n' '  ' <"$1"; }
field Description >"$work/description"
zcat "$root/usr/share/man/man1/md5text.1.gz" >"$work/man"
for text in "$work/description" "$metainfo" "$work/man" "$(dirname "$0")/../README.md"; do
  joined "$text" | grep -qF "$rule" || fail "$(basename "$text") does not say: $rule"
  if joined "$text" | grep -qi "digested whole"; then fail "$(basename "$text") says \"digested whole\""; fi
done

# Each PNG is drawn at the size its directory names.
for size in 32 48 128 256; do
  file "$root$icons/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x$size icon is $(file -b "$root$icons/${size}x$size/apps/$id.png")"
done

# The symbolic icon keeps GNOME's conventions: drawn on the 16-pixel grid, in one fill
# colour and no strokes, which the desktop replaces with its own colour.
symbolic=$root$icons/symbolic/apps/$id-symbolic.svg
rsvg-convert "$symbolic" | file - | grep -q "PNG image data, 16 x 16," ||
  fail "the symbolic icon is not drawn at 16 x 16"
colours=$(grep -o 'fill="#[0-9a-fA-F]*"' "$symbolic" | sort -u)
[ "$(wc -l <<<"$colours")" -eq 1 ] || fail "the symbolic icon's fills are not one colour: $colours"
if grep -Eq 'stroke|style=|fill="(none|url)' "$symbolic"; then
  fail "the symbolic icon has strokes, styles or fills that are no colour"
fi

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes: contents, control, lintian," \
  "desktop entry and metainfo check out"
