#!/usr/bin/env bash
# Installs dist/md5text_*.deb into a clean Debian 12 (debootstrap --variant=minbase) as
# a user would, uses the installed program under Xvfb, removes it, and checks that
# nothing of it remains. For CI: it takes minutes and needs root and the network.
# Usage: tests/clean_install/run.sh   (after scripts/package and a release build)
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"

debs=(dist/md5text_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "clean-install: run scripts/package first" >&2
  exit 1
fi
deb=${debs[0]}
# Closes the window as its close button would: built here, run in the chroot (same Debian).
cmake --build build/release --target x11_close >/dev/null

state=build/clean-install
base=$state/base
root=$state/root
archives=$state/archives
mkdir -p "$archives/partial"
# The pristine system is made once and copied for each run, so every run starts
# from a system nothing has been installed into.
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian >"$state/debootstrap.log" 2>&1 ||
    { tail -20 "$state/debootstrap.log" >&2; exit 1; }
  touch "$base/.complete"
fi

# Everything mounted under the copy, deepest first: never remove a tree that still
# has the host's /dev in it.
unmount_all() {
  local real
  real=$(realpath -m "$root")
  awk -v r="$real/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r |
    while read -r mount; do umount "$mount" || umount -l "$mount"; done
  ! awk -v r="$real/" 'index($2, r) == 1 { found = 1 } END { exit !found }' /proc/mounts
}
cleanup() {
  # Whatever the session left running in the chroot, then the mounts, then the copy.
  local real
  real=$(realpath -m "$root")
  for proc in /proc/[0-9]*; do
    if [ "$(readlink "$proc/root" 2>/dev/null)" = "$real" ]; then kill -9 "${proc#/proc/}" 2>/dev/null || true; fi
  done
  if unmount_all; then rm -rf "$root"; else echo "clean-install: $root still has mounts" >&2; fi
}
trap cleanup EXIT
unmount_all
rm -rf "$root"
cp -a "$base" "$root"
rm "$root/.complete"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
# Downloaded packages are kept between runs; apt checks each against the archive's
# signed index before using it.
mount --bind "$archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# As in any chroot: packages must not start services.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root "$@"; }
apt_get() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0 -o Acquire::Retries=3 "$@"; }

cp "$deb" "$root/tmp/"
cp build/release/tests/e2e/x11_close tests/e2e/md5text_e2e.sh tests/e2e/lib.sh tests/clean_install/session.sh "$root/tmp/"
apt_get update >/dev/null
# Without recommended packages: the package's own dependencies must be enough.
apt_get install -y --no-install-recommends "./tmp/$(basename "$deb")" >"$state/install.log" 2>&1 ||
  { tail -20 "$state/install.log" >&2; exit 1; }
# Before anything else is installed: every library the program and Qt's X11 plugin
# load is there.
missing=$(in_root sh -c 'ldd /usr/bin/md5text /usr/lib/*/qt6/plugins/platforms/libqxcb.so' | grep 'not found' || true)
[ -z "$missing" ] || { echo "clean-install: missing libraries: $missing" >&2; exit 1; }

# The tools the session drives the window with.
apt_get install -y --no-install-recommends xvfb xauth xdotool xclip x11-utils >"$state/tools.log" 2>&1 ||
  { tail -20 "$state/tools.log" >&2; exit 1; }
in_root xvfb-run -a -s "-screen 0 640x480x24" bash /tmp/session.sh

# The package's own files, and its directories no other package shares.
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
apt_get remove -y md5text >"$state/remove.log" 2>&1 || { tail -20 "$state/remove.log" >&2; exit 1; }
# shellcheck disable=SC2016 # dpkg-query's format, not the shell's
status=$(in_root dpkg-query -W -f='${db:Status-Status}' md5text 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || { echo "clean-install: after removal md5text is '$status'" >&2; exit 1; }
left=()
for path in $files; do
  [ -e "$root$path" ] || continue
  # Directories that other packages or the base system also use stay.
  [ -d "$root$path" ] && [ -n "$(in_root dpkg-query -S "$path" 2>/dev/null)" ] && continue
  [ -d "$root$path" ] && [ -n "$(ls -A "$root$path")" ] && continue
  left+=("$path")
done
[ ${#left[@]} -eq 0 ] || { echo "clean-install: left after removal: ${left[*]}" >&2; exit 1; }
echo "clean-install: installed into a clean Debian 12, ran, removed without a trace"
