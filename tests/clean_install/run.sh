#!/usr/bin/env bash
# Installs a package of md5text into a clean Debian 12 or 13 (debootstrap
# --variant=minbase, tests/chroot/lib.sh) as a user would, uses the installed program
# under Xvfb, removes it, and checks that nothing of it remains. For CI: it takes minutes
# and needs root and the network.
# Usage: tests/clean_install/run.sh                 Debian 12: dist/md5text_*.deb, after
#                                                   scripts/package and a release build
#        tests/clean_install/run.sh RELEASE DEB X11_CLOSE
#                                                   RELEASE (bookworm or trixie): DEB, made
#                                                   on that release, and X11_CLOSE, the
#                                                   tests' window closer built there
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"

release=${1:-bookworm}
if [ $# -ge 3 ]; then
  deb=$2
  closer=$3
else
  debs=(dist/md5text_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "clean-install: run scripts/package first" >&2
    exit 1
  fi
  deb=${debs[0]}
  # Closes the window as its close button would: built here, run in the chroot (same Debian).
  cmake --build build/release --target x11_close >/dev/null
  closer=build/release/tests/e2e/x11_close
fi

name=clean-install
# shellcheck source=../chroot/lib.sh
source tests/chroot/lib.sh

cp "$deb" "$root/tmp/"
cp "$closer" tests/e2e/md5text_e2e.sh tests/e2e/lib.sh tests/clean_install/session.sh "$root/tmp/"
apt_get update >/dev/null
# Without recommended packages: the package's own dependencies must be enough.
apt_get install -y --no-install-recommends "./tmp/$(basename "$deb")" >"$state/install.log" 2>&1 ||
  { tail -20 "$state/install.log" >&2; exit 1; }
# Before anything else is installed: every library the program and Qt's X11 plugin
# load is there.
missing=$(in_root sh -c 'ldd /usr/bin/md5text /usr/lib/*/qt6/plugins/platforms/libqxcb.so' | grep 'not found' || true)
[ -z "$missing" ] || fail "missing libraries: $missing"

# The tools the session drives the window with.
apt_get install -y --no-install-recommends xvfb xauth xdotool xclip x11-utils >"$state/tools.log" 2>&1 ||
  { tail -20 "$state/tools.log" >&2; exit 1; }
in_root xvfb-run -a -s "-screen 0 640x480x24" bash /tmp/session.sh

# The package's own files, and its directories no other package shares.
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
apt_get remove -y md5text >"$state/remove.log" 2>&1 || { tail -20 "$state/remove.log" >&2; exit 1; }
# shellcheck disable=SC2016 # dpkg-query's format, not the shell's
status=$(in_root dpkg-query -W -f='${db:Status-Status}' md5text 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || fail "after removal md5text is '$status'"
left=()
for path in $files; do
  [ -e "$root$path" ] || continue
  # Directories that other packages or the base system also use stay.
  [ -d "$root$path" ] && [ -n "$(in_root dpkg-query -S "$path" 2>/dev/null)" ] && continue
  [ -d "$root$path" ] && [ -n "$(ls -A "$root$path")" ] && continue
  left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "clean-install: $(basename "$deb") installed into a clean $release, ran, removed without a trace"
