# shellcheck shell=bash
# A clean Debian system to work in, for CI's runs in a chroot (tests/chroot/test.sh,
# tests/clean_install/run.sh). Sourced from the top of the tree, as root, after setting
# $release (bookworm or trixie) and $name (what the copy is for); defines $root, in_root,
# apt_get and fail, and cleans up on exit whatever happens.
#
# The pristine system (debootstrap --variant=minbase) is made once per release under
# build/chroot/$release/base and copied for each run, so every run starts from a system
# nothing has been installed into. Downloaded packages are kept between runs in
# build/chroot/$release/archives; apt checks each against the archive's signed index
# before using it.

: "${release:?}" "${name:?}"
case $release in
  bookworm | trixie) ;;
  *) echo "chroot: unknown release '$release' (known: bookworm, trixie)" >&2; exit 2 ;;
esac
state=build/chroot/$release
base=$state/base
root=$state/$name
archives=$state/archives
fail() { echo "$name ($release): $*" >&2; exit 1; }

mkdir -p "$archives/partial"
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase "$release" "$base" http://deb.debian.org/debian \
    >"$state/debootstrap.log" 2>&1 || { tail -20 "$state/debootstrap.log" >&2; exit 1; }
  touch "$base/.complete"
fi

# Everything mounted on and under the copy, deepest first: never remove a tree that
# still has the host's /dev in it.
unmount_all() {
  local real
  real=$(realpath -m "$root")
  awk -v r="$real" 'index($2, r "/") == 1 || $2 == r { print $2 }' /proc/mounts | sort -r |
    while read -r mount; do umount "$mount" || umount -l "$mount"; done
  ! awk -v r="$real" 'index($2, r "/") == 1 || $2 == r { found = 1 } END { exit !found }' /proc/mounts
}
cleanup() {
  # Whatever is left running in the chroot, then the mounts, then the copy.
  local real
  real=$(realpath -m "$root")
  for proc in /proc/[0-9]*; do
    if [ "$(readlink "$proc/root" 2>/dev/null)" = "$real" ]; then kill -9 "${proc#/proc/}" 2>/dev/null || true; fi
  done
  if unmount_all; then rm -rf "$root"; else echo "chroot: $root still has mounts" >&2; fi
}
trap cleanup EXIT
unmount_all
rm -rf "$root"
cp -a "$base" "$root"
rm "$root/.complete"
# The copy's root a mount of its own, as a system's root is, and private: a mount
# namespace made inside (the Orca tests run in one, with a /proc of their own) makes
# its root's mounts private, which only a mount can be.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
# Slaves of the host's mounts: what is mounted or unmounted under them here never
# reaches the host's /dev.
mount --bind /dev "$root/dev"
mount --make-slave "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --make-slave "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
mount --bind "$archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# As in any chroot: packages must not start services.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root "$@"; }
apt_get() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0 -o Acquire::Retries=3 "$@"; }
